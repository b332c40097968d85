# libFuzzer targets: every fuzz/*.cpp defines LLVMFuzzerTestOneInput. Configure with clang.
#
# In the sanitizer build (PELANTRO_SANITIZE, as the test command configures it) the libraries are
# already compiled with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage, and
# the targets link against the core library like the tests do. On its own (a build directory for
# long fuzzing runs) the build compiles just the domains of the core that the targets reach.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (configure with -DCMAKE_CXX_COMPILER=clang++).")
endif()
file(GLOB PELANTRO_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)

if(PELANTRO_SANITIZE)
  set(PELANTRO_FUZZ_XLSX_LIBRARY pelantro_core)
  set(PELANTRO_FUZZ_CORE_LIBRARY pelantro_core)
else()
  # -O1 as libFuzzer advises: unoptimised code makes the loader's target too slow to explore.
  include(cmake/FuzzCoverage.cmake)
  add_compile_options(-O1 -fsanitize=fuzzer-no-link,address,undefined ${PELANTRO_FUZZ_COVERAGE_OPTIONS})
  add_link_options(-fsanitize=address,undefined)
  # The .xlsx reader's fuzzer builds only the .xlsx layer and the text, digest and file-reading
  # helpers, not the whole core.
  file(GLOB PELANTRO_XLSX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/xlsx/*.cpp)
  add_library(pelantro_fuzz_xlsx STATIC ${PELANTRO_XLSX_SOURCES} ${CMAKE_SOURCE_DIR}/core/base/text.cpp
    ${CMAKE_SOURCE_DIR}/core/base/digest.cpp ${CMAKE_SOURCE_DIR}/core/base/file_fingerprint.cpp)
  target_include_directories(pelantro_fuzz_xlsx PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(pelantro_fuzz_xlsx PUBLIC PkgConfig::LIBZIP pelantro_deflate PkgConfig::PUGIXML
    PkgConfig::UTF8PROC OpenSSL::Crypto)
  # The other targets load and audit workbooks: they build the domains of the core that loading
  # reaches, which the layer table keeps closed (no catalog edits, project or export).
  set(PELANTRO_FUZZ_DOMAINS base i18n school xlsx workbook solver audit samples)
  set(PELANTRO_FUZZ_CORE_SOURCES)
  foreach(domain IN LISTS PELANTRO_FUZZ_DOMAINS)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/${domain}/*.cpp)
    list(APPEND PELANTRO_FUZZ_CORE_SOURCES ${sources})
  endforeach()
  list(REMOVE_ITEM PELANTRO_FUZZ_CORE_SOURCES ${PELANTRO_BASE_SOURCES})
  get_target_property(PELANTRO_CORE_LINKS pelantro_core LINK_LIBRARIES)
  add_library(pelantro_fuzz_core STATIC ${PELANTRO_FUZZ_CORE_SOURCES})
  # The loader's target decodes its input into edits of a workbook, so the integers the code compares
  # are never the input's bytes as such: tracing those comparisons (for libFuzzer to copy operands into
  # inputs) would cost a tenth of each run and find nothing. Compared texts are still seen, through
  # the sanitizer's memcmp and strcmp interceptors.
  target_compile_options(pelantro_fuzz_core PRIVATE -fno-sanitize-coverage=trace-cmp)
  target_include_directories(pelantro_fuzz_core PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(pelantro_fuzz_core PUBLIC ${PELANTRO_CORE_LINKS})
  set(PELANTRO_FUZZ_XLSX_LIBRARY pelantro_fuzz_xlsx)
  set(PELANTRO_FUZZ_CORE_LIBRARY pelantro_fuzz_core)
endif()

foreach(src ${PELANTRO_FUZZERS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(fuzz_${name} ${src})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  pelantro_fuzz_coverage(fuzz_${name})
  if(name STREQUAL "xlsx_reader")
    target_link_libraries(fuzz_${name} PRIVATE ${PELANTRO_FUZZ_XLSX_LIBRARY})
  else()
    # The core reads its vocabulary from the catalogues beside the executable.
    target_link_libraries(fuzz_${name} PRIVATE ${PELANTRO_FUZZ_CORE_LIBRARY})
    add_dependencies(fuzz_${name} pelantro_resources)
  endif()
endforeach()
