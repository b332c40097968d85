# Who may include whom. A file in a folder on the left may include, besides the headers of its own
# folder and of libraries outside the project, only the project headers under the folders (or the
# single headers) on the right. Every folder of core/ and platform/ has a row; a folder of ui/ with
# no row may include any header of the project (the screen logic has a check of its own,
# CheckUiLogic.cmake). Changing a rule is changing its line.
set(PELANTRO_LAYERS
  "core/base     |"
  "core/xlsx     | core/base"
  "core/i18n     | core/base platform/folders.hpp"
  "core/school   | core/base"
  "core/workbook | core/base core/i18n core/school core/xlsx platform/process.hpp"
  "core/solver   | core/base core/school"
  "core/catalog  | core/base core/i18n core/school core/xlsx core/workbook core/solver"
  "core/audit    | core/base core/i18n core/school core/xlsx core/workbook core/solver"
  "core/samples  | core/base core/i18n core/school core/xlsx core/workbook core/audit platform/process.hpp"
  "core/project  | core/base core/i18n core/school core/xlsx core/workbook core/solver core/catalog core/audit core/samples platform/process.hpp"
  "core/exporter | core/base core/i18n core/school core/xlsx core/workbook core/solver platform/folders.hpp"
  "core/guide    | core/base core/school core/catalog core/project"
  "platform      | core/base/logging.hpp core/base/numbers.hpp"
  "ui/tk         | core/base platform"
  "ui/look       | core platform ui/tk"
  "ui/widgets    | core platform ui/tk ui/look"
)

# Fails, naming every file and include that breaks a rule above. Run by the build before any
# library of the program compiles, and again whenever a source file changes:
#   cmake -DSOURCE_DIR=... [-DSTAMP=...] -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

set(rule_folders)
foreach(row IN LISTS PELANTRO_LAYERS)
  string(REGEX MATCH "^([^|]*)\\|(.*)$" _ "${row}")
  string(STRIP "${CMAKE_MATCH_1}" folder)
  string(STRIP "${CMAKE_MATCH_2}" allowed)
  string(REGEX REPLACE "[ \t]+" ";" allowed "${allowed}")
  list(APPEND rule_folders ${folder})
  set(allowed_${folder} ${folder} ${allowed})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/core/*.cpp ${SOURCE_DIR}/core/*.hpp
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.hpp
  ${SOURCE_DIR}/ui/*.cpp ${SOURCE_DIR}/ui/*.hpp)
list(SORT files)

set(problems)
foreach(rel IN LISTS files)
  # The row of the file's folder: the longest folder on the left that holds the file.
  set(row "")
  foreach(folder IN LISTS rule_folders)
    string(LENGTH "${folder}" len)
    string(LENGTH "${row}" best)
    string(FIND "${rel}" "${folder}/" at)
    if(at EQUAL 0 AND len GREATER best)
      set(row ${folder})
    endif()
  endforeach()
  if(row STREQUAL "")
    if(rel MATCHES "^(core|platform)/")
      get_filename_component(dir ${rel} DIRECTORY)
      list(APPEND problems "${rel}: its folder ${dir} has no row in the layer table")
    endif()
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${rel} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    if(NOT header MATCHES "^(core|platform|ui|tools|tests|bench|fuzz)/")
      continue()
    endif()
    set(ok FALSE)
    foreach(entry IN LISTS allowed_${row})
      if(entry MATCHES "\\.hpp$")
        if(header STREQUAL entry)
          set(ok TRUE)
        endif()
      else()
        string(FIND "${header}" "${entry}/" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endif()
    endforeach()
    if(NOT ok)
      list(APPEND problems "${rel}: includes ${header}, which ${row} may not include")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "An include runs against the layers (the table at the top of cmake/CheckLayers.cmake):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
