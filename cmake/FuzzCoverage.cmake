# The coverage options of code built for the fuzz targets: the functions of fuzz/coverage_ignorelist.txt
# are left uninstrumented. The list's digest is part of the options, so that an edited list
# configures again and compiles everything afresh (the compiler cache does not read the list).
set(PELANTRO_FUZZ_COVERAGE_LIST ${CMAKE_SOURCE_DIR}/fuzz/coverage_ignorelist.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PELANTRO_FUZZ_COVERAGE_LIST})
file(SHA1 ${PELANTRO_FUZZ_COVERAGE_LIST} PELANTRO_FUZZ_COVERAGE_DIGEST)
string(SUBSTRING ${PELANTRO_FUZZ_COVERAGE_DIGEST} 0 12 PELANTRO_FUZZ_COVERAGE_DIGEST)
# Named from the build folder, where every compile runs, so that two checkouts compile alike and
# share the compiler cache.
file(RELATIVE_PATH PELANTRO_FUZZ_COVERAGE_ARG ${CMAKE_BINARY_DIR} ${PELANTRO_FUZZ_COVERAGE_LIST})
set(PELANTRO_FUZZ_COVERAGE_OPTIONS -fsanitize-coverage-ignorelist=${PELANTRO_FUZZ_COVERAGE_ARG}
  -DPELANTRO_FUZZ_COVERAGE_LIST=${PELANTRO_FUZZ_COVERAGE_DIGEST})
