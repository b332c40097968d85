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
  endif()
endforeach()
if(TARGET bench_fuzz_loader_inputs)
  target_include_directories(bench_fuzz_loader_inputs SYSTEM PRIVATE ${PELANTRO_FUZZED_DATA_PROVIDER_DIR})
endif()
# The .xlsx bench compares the package layer's deflate library with zlib.
if(TARGET bench_xlsx_load)
  target_link_libraries(bench_xlsx_load PRIVATE z)
endif()
