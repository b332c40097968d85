# Benchmarks: every bench/*.cpp is one program. They are built, never run by the test command,
# whose release build compiles their own code unoptimised with clang (PELANTRO_PLAIN_BENCH).
# Those listed in PELANTRO_GUI_BENCHES draw on a display (run them under xvfb-run); they are built
# only with the GUI.
find_package(benchmark REQUIRED)
set(PELANTRO_GUI_BENCHES matrix_grid audit_page matrix_targets dashboard rules_commit availability_grid assign_list catalog_roster catalog_inspector catalog_edit paste_rows school_form school_day_view school_day_overlays help_search pick_list class_detail rules_blocks catalog_week catalog_paste class_editing grades_screen subjects_screen teachers_screen classrooms_screen main_road long_names)
file(GLOB PELANTRO_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
# The run of the loader fuzz target's inputs compiles the target's own code, which reads its input
# through clang's FuzzedDataProvider, a plain C++ header that g++ compiles too. It is copied alone
# into the build tree: the folder it comes from holds clang's own C headers, which g++ must not see.
file(GLOB PELANTRO_CLANG_INCLUDES /usr/lib/llvm-*/lib/clang/*/include)
find_file(PELANTRO_FUZZED_DATA_PROVIDER fuzzer/FuzzedDataProvider.h HINTS ${PELANTRO_CLANG_INCLUDES})
if(PELANTRO_FUZZED_DATA_PROVIDER)
  set(PELANTRO_FUZZED_DATA_PROVIDER_DIR ${CMAKE_BINARY_DIR}/fuzzed-data-provider)
  configure_file(${PELANTRO_FUZZED_DATA_PROVIDER} ${PELANTRO_FUZZED_DATA_PROVIDER_DIR}/fuzzer/FuzzedDataProvider.h COPYONLY)
endif()
# The headers precompiled for them in a build that only compiles them (PELANTRO_PLAIN_BENCH).
set(PELANTRO_BENCH_PCH_gui ${CMAKE_SOURCE_DIR}/bench/demo_fixture.hpp)
set(PELANTRO_BENCH_PCH_core <benchmark/benchmark.h> <filesystem> <map> <string> <vector>
  ${CMAKE_SOURCE_DIR}/core/project/project.hpp ${CMAKE_SOURCE_DIR}/core/samples/sample_data.hpp)
foreach(src ${PELANTRO_BENCHES})
  get_filename_component(name ${src} NAME_WE)
  if(name STREQUAL "fuzz_loader_inputs" AND NOT PELANTRO_FUZZED_DATA_PROVIDER_DIR)
    continue()
  endif()
  set(libraries pelantro_platform pelantro_ui_logic)
  if(name IN_LIST PELANTRO_GUI_BENCHES)
    if(NOT PELANTRO_GUI)
      continue()
    endif()
    set(libraries pelantro_ui)
  endif()
  add_executable(bench_${name} ${src})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_${name} PRIVATE ${libraries} benchmark::benchmark)
  add_dependencies(bench_${name} pelantro_resources)
  if(PELANTRO_PLAIN_BENCH)
    pelantro_plain_code(bench_${name})
    # Only compiled there: the headers most of them share are parsed once, into one precompiled
    # header for the benchmarks on a display and one for the others (the loader inputs' run, whose
    # include folders differ, parses its own).
    if(NOT name STREQUAL "fuzz_loader_inputs")
      set(group core)
      if(name IN_LIST PELANTRO_GUI_BENCHES)
        set(group gui)
      endif()
      # Compiled without the compiler cache: it would hand back a precompiled header, or an object
      # made with one, that the compiler then refuses as older than the headers it holds.
      if(PELANTRO_PLAIN_TESTS_CXX)
        set_target_properties(bench_${name} PROPERTIES CXX_COMPILER_LAUNCHER
          "${CMAKE_SOURCE_DIR}/scripts/compile-with;${PELANTRO_PLAIN_TESTS_CXX};--")
      else()
        set_target_properties(bench_${name} PROPERTIES CXX_COMPILER_LAUNCHER "")
      endif()
      if(NOT DEFINED PELANTRO_BENCH_PCH_OF_${group})
        set(PELANTRO_BENCH_PCH_OF_${group} bench_${name})
        target_precompile_headers(bench_${name} PRIVATE ${PELANTRO_BENCH_PCH_${group}})
      else()
        target_precompile_headers(bench_${name} REUSE_FROM ${PELANTRO_BENCH_PCH_OF_${group}})
      endif()
    endif()
  endif()
endforeach()
if(TARGET bench_fuzz_loader_inputs)
  target_include_directories(bench_fuzz_loader_inputs SYSTEM PRIVATE ${PELANTRO_FUZZED_DATA_PROVIDER_DIR})
endif()
# The .xlsx bench compares the package layer's deflate library with zlib.
if(TARGET bench_xlsx_load)
  target_link_libraries(bench_xlsx_load PRIVATE z)
endif()
