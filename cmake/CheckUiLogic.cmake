# Fails when a file of the screen-logic library includes anything that needs a display: a header
# under ui/tk/, a Tcl, Tk or X11 header, or a ui/ header that is not itself screen logic (and could
# bring Tk in). Run by the build before pelantro_ui_logic compiles:
#   cmake -DSOURCE_DIR=... -DFILE_LIST=... -DSTAMP=... -P CheckUiLogic.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${FILE_LIST} files)

set(logic_headers)
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  if(rel MATCHES "\\.hpp$")
    list(APPEND logic_headers ${rel})
  endif()
endforeach()

set(problems)
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    if(header MATCHES "^ui/tk/" OR header MATCHES "^(tcl|tk)[A-Za-z]*\\.h$" OR header MATCHES "^X11/")
      list(APPEND problems "${rel}: includes ${header}")
    elseif(header MATCHES "^ui/" AND NOT header IN_LIST logic_headers)
      list(APPEND problems "${rel}: includes ${header}, which is not screen logic")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The screen logic (pelantro_ui_logic) must need no display:\n  ${text}")
endif()
file(TOUCH ${STAMP})
