# Who may include whom. A file in a folder on the left may include, besides the headers of its own
# folder and of libraries outside the project, only the project headers under the folders (or the
# single headers) on the right. Every folder of core/, platform/ and ui/ that holds sources has a
# row (the screen logic has a further check of its own, CheckUiLogic.cmake). A row grants what its
# folder's files include and no more: the kit and what lies under it know the core only in its
# base, its translations and (for the kit) the school's records, and are given what they need of
# the other domains from above. Changing a rule is changing its line.
set(PELANTRO_LAYERS
  "core/base               |"
  "core/xlsx               | core/base"
  "core/i18n               | core/base platform/folders.hpp"
  "core/school             | core/base"
  "core/workbook           | core/base core/i18n core/school core/xlsx platform/process.hpp"
  "core/solver             | core/base core/school"
  "core/catalog            | core/base core/i18n core/school core/xlsx core/workbook core/solver"
  "core/audit              | core/base core/i18n core/school core/xlsx core/workbook core/solver"
  "core/samples            | core/base core/i18n core/school core/xlsx core/workbook core/audit platform/process.hpp"
  "core/project            | core/base core/i18n core/school core/xlsx core/workbook core/solver core/audit core/samples platform/process.hpp"
  "core/exporter           | core/base core/i18n core/school core/workbook platform/folders.hpp"
  "core/guide              | core/base core/school core/catalog core/project"
  "platform                | core/base/logging.hpp core/base/numbers.hpp"
  "ui/tk                   | core/base platform"
  "ui/look                 | core/base core/i18n platform ui/tk"
  "ui/widgets              | core/base core/i18n core/school platform ui/tk ui/look"
  "ui/dialogs              | core ui/tk ui/look ui/widgets"
  "ui/matrix               | core platform ui/tk ui/look ui/widgets"
  "ui/views/host           | core ui/tk ui/widgets"
  "ui/views/catalog        | core platform ui/tk ui/look ui/widgets ui/dialogs ui/matrix ui/views/host"
  "ui/views/class_editing  | core ui/tk ui/look ui/widgets ui/views/catalog ui/views/host/typing_gate_logic.hpp"
  "ui/views/subjects       | core ui/tk ui/look ui/widgets ui/views/host ui/views/catalog ui/views/class_editing"
  "ui/views/teachers       | core ui/look ui/widgets ui/views/host ui/views/catalog ui/views/class_editing"
  "ui/views/classrooms     | core ui/tk ui/look ui/widgets ui/views/host ui/views/catalog ui/views/class_editing"
  "ui/views/grades_classes | core ui/tk ui/look ui/widgets ui/dialogs ui/views/host ui/views/catalog ui/views/class_editing"
  "ui/views/dashboard      | core ui/tk ui/look ui/widgets ui/views/host"
  "ui/views/export         | core platform ui/tk ui/look ui/widgets ui/views/host"
  "ui/views/guide          | core ui/tk ui/look ui/widgets"
  "ui/views/help           | core platform ui/tk ui/look ui/widgets ui/views/host"
  "ui/views/import_audit   | core ui/tk ui/look ui/widgets ui/views/host"
  "ui/views/placeholder    | core ui/tk ui/look ui/widgets ui/views/host"
  "ui/views/rules          | core ui/tk ui/look ui/widgets ui/dialogs ui/matrix ui/views/host"
  "ui/views/school         | core platform ui/tk ui/look ui/widgets ui/views/host"
  "ui/views/school_day     | core ui/tk ui/look ui/widgets ui/views/host"
  "ui/views/settings       | core platform ui/tk ui/look ui/widgets"
  "ui/views/timetable      | core ui/tk ui/look ui/widgets ui/matrix ui/views/host"
  "ui/views/setup          | core ui/tk ui/look ui/widgets ui/views/host ui/views/placeholder/placeholder_subview.hpp ui/views/import_audit/import_audit_subview.hpp ui/views/school/school_subview.hpp ui/views/school_day/school_day_subview.hpp ui/views/subjects/subjects_subview.hpp ui/views/classrooms/classrooms_subview.hpp ui/views/teachers/teachers_subview.hpp ui/views/grades_classes/grades_classes_subview.hpp"
  "ui/controllers          | core platform ui/tk ui/look ui/widgets ui/dialogs ui/views/host ui/views/guide"
  "ui/shell                | core platform ui/tk ui/look ui/widgets ui/views/host ui/views/guide ui/views/settings/settings.hpp ui/views/dashboard/dashboard_screen.hpp ui/views/setup/setup_screen.hpp ui/views/timetable/timetable_screen.hpp ui/views/rules/rules_screen.hpp ui/views/export/export_screen.hpp ui/views/help/help_screen.hpp ui/views/placeholder/placeholder_screen.hpp ui/controllers"
)

# Fails, naming every file and include that breaks a rule above. Run by the build before any
# library of the program compiles, and again whenever a source file changes:
#   cmake -DSOURCE_DIR=... [-DSTAMP=...] -P CheckLayers.cmake
# Reads every .cpp and .hpp under core/, platform/ and ui/, and every other file of those folders
# that one of them includes (an .inc, an .ipp, ...), each against the row of its own folder. A
# quoted include is looked for beside the including file first and then from the root of the
# tree, as the compiler does; an include in angle brackets only from the root. The file found is
# judged by where it lands, however the path to it is written.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/IncludePath.cmake)

set(rule_folders)
foreach(row IN LISTS PELANTRO_LAYERS)
  string(REGEX MATCH "^([^|]*)\\|(.*)$" _ "${row}")
  string(STRIP "${CMAKE_MATCH_1}" folder)
  string(STRIP "${CMAKE_MATCH_2}" allowed)
  string(REGEX REPLACE "[ \t]+" ";" allowed "${allowed}")
  list(APPEND rule_folders ${folder})
  # The row as one pattern: a folder allows what lies under it, a header only itself.
  set(pattern)
  foreach(entry IN LISTS folder allowed)
    string(REPLACE "." "\\." entry "${entry}")
    if(entry MATCHES "\\.hpp$")
      list(APPEND pattern "${entry}$")
    else()
      list(APPEND pattern "${entry}/")
    endif()
  endforeach()
  list(JOIN pattern "|" pattern)
  set(allowed_${folder} "^(${pattern})")
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/core/*.cpp ${SOURCE_DIR}/core/*.hpp
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.hpp
  ${SOURCE_DIR}/ui/*.cpp ${SOURCE_DIR}/ui/*.hpp)
list(SORT files)
# Each file is read once: seen_<path> is set for every path already read, queued or looked for on
# disk.
foreach(rel IN LISTS files)
  set(seen_${rel} TRUE)
endforeach()

set(problems)
set(todo "${files}")
while(NOT "${todo}" STREQUAL "")
  set(included)
  foreach(rel IN LISTS todo)
    get_filename_component(dir ${rel} DIRECTORY)
    # The row of the file's folder: the longest folder on the left that holds the file.
    if(NOT DEFINED row_of_${dir})
      set(row "")
      foreach(folder IN LISTS rule_folders)
        string(LENGTH "${folder}" len)
        string(LENGTH "${row}" best)
        string(FIND "${dir}/" "${folder}/" at)
        if(at EQUAL 0 AND len GREATER best)
          set(row ${folder})
        endif()
      endforeach()
      set(row_of_${dir} "${row}")
    endif()
    set(row "${row_of_${dir}}")
    if(row STREQUAL "")
      list(APPEND problems "${rel}: its folder ${dir} has no row in the layer table")
      continue()
    endif()
    # Only a quoted include, or one in angle brackets that starts with a folder of the project or
    # climbs to it ("./", "../", an absolute path), can name a file of the project.
    file(STRINGS ${SOURCE_DIR}/${rel} lines
      REGEX "^[ \t]*#[ \t]*include[ \t]*(\"|<((core|platform|ui|tools|tests|bench|fuzz)/|\\.|/))")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      # What an include written so in this folder comes to is worked out once: verdict_<key> is
      # empty when the row allows it, otherwise the end of the message.
      set(key "${CMAKE_MATCH_1}${dir}|${CMAKE_MATCH_2}")
      if(NOT DEFINED verdict_${key})
        set(written "${CMAKE_MATCH_2}")
        pelantro_include_path(header ${SOURCE_DIR} "${dir}" "${CMAKE_MATCH_1}" "${written}")
        set(verdict_${key} "")
        if(NOT header MATCHES "^(core|platform|ui|tools|tests|bench|fuzz)/")
          # Not of the project: a library's header.
        elseif(header MATCHES "${allowed_${row}}")
        elseif(header STREQUAL written)
          set(verdict_${key} "${written}, which ${row} may not include")
        else()
          set(verdict_${key} "${written} (${header}), which ${row} may not include")
        endif()
        # A file of the layered folders that is not read yet is read in the next round.
        if(NOT DEFINED seen_${header})
          set(seen_${header} TRUE)
          if(header MATCHES "^(core|platform|ui)/" AND EXISTS ${SOURCE_DIR}/${header}
             AND NOT IS_DIRECTORY ${SOURCE_DIR}/${header})
            list(APPEND included ${header})
          endif()
        endif()
      endif()
      if(verdict_${key})
        list(APPEND problems "${rel}: includes ${verdict_${key}}")
      endif()
    endforeach()
  endforeach()
  list(SORT included)
  set(todo "${included}")
endwhile()

if(problems)
  list(SORT problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "An include runs against the layers (the table at the top of cmake/CheckLayers.cmake):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
