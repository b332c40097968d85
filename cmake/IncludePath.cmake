# The project path an include names, as the compiler finds it: a quoted include beside the
# including file when such a file exists in the tree (and the path stays inside it), otherwise from
# the root of the tree; an include in angle brackets only from the root. Used by the build's include
# checks (CheckLayers.cmake, CheckUiLogic.cmake):
#   pelantro_include_path(<out> <source dir> <including file's folder, from the root> <quote> <written>)
# <quote> is the include's opening character, " or <; <out> is normalised ("a/./b/../c" is "a/c").
function(pelantro_include_path out source_dir dir quote written)
  set(header "")
  if(quote STREQUAL "\"" AND EXISTS ${source_dir}/${dir}/${written})
    cmake_path(SET near NORMALIZE "${dir}/${written}")
    if(NOT near MATCHES "^\\.\\.(/|$)" AND NOT IS_ABSOLUTE "${written}"
       AND NOT IS_DIRECTORY ${source_dir}/${near})
      set(header "${near}")
    endif()
  endif()
  if(header STREQUAL "")
    cmake_path(SET header NORMALIZE "${written}")
  endif()
  set(${out} "${header}" PARENT_SCOPE)
endfunction()
