# Test executables. Every *_test.cpp under tests/ is picked up; no list to maintain.
#   pelantro_tests     tests/core, tests/platform, tests/tools, tests/cmake, and the tests of the screen logic:
#                      tests/ui/X_test.cpp when ui/X.cpp builds into pelantro_ui_logic (no display)
#   pelantro_ui_tests  the rest of tests/ui (label "gui": run under Xvfb, one at a time)
find_package(GTest REQUIRED)
include(GoogleTest)

find_program(SYSTEM_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT SYSTEM_PYTHON3)
  set(SYSTEM_PYTHON3 /usr/bin/python3)
endif()

# The developer tool the tests run: this build's own, unless PELANTRO_TEST_DEV names another one
# (the test command's release build runs the sanitizer build's tool and so never compiles its own:
# a build so configured leaves its own out of `all`).
set(PELANTRO_TEST_DEV "" CACHE FILEPATH "The developer tool the tests run (empty: this build's own)")
if(PELANTRO_TEST_DEV)
  set(PELANTRO_TEST_DEV_PATH "${PELANTRO_TEST_DEV}")
  set(PELANTRO_TEST_DEV_TARGET)
  set_target_properties(pelantro-dev PROPERTIES EXCLUDE_FROM_ALL ON)
else()
  set(PELANTRO_TEST_DEV_PATH "$<TARGET_FILE:pelantro-dev>")
  set(PELANTRO_TEST_DEV_TARGET pelantro-dev)
endif()

file(GLOB_RECURSE PELANTRO_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(pelantro_test_support STATIC ${PELANTRO_TEST_SUPPORT})
target_include_directories(pelantro_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pelantro_test_support PUBLIC pelantro_core GTest::gtest GTest::gmock)
pelantro_plain_test_code(pelantro_test_support)
target_compile_definitions(pelantro_test_support PUBLIC
  PELANTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  PELANTRO_BINARY_DIR="${CMAKE_BINARY_DIR}"
  PELANTRO_DEV_PATH="${PELANTRO_TEST_DEV_PATH}"
  PELANTRO_PYTHON3="${SYSTEM_PYTHON3}")
# The tests of the build's scripts (the layer check, the screen logic's check, the copy of the
# resources) run them with the CMake of this build.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/cmake/check_layers_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/cmake/check_ui_logic_test.cpp ${CMAKE_SOURCE_DIR}/tests/cmake/copy_resources_test.cpp PROPERTIES
  COMPILE_DEFINITIONS PELANTRO_CMAKE="${CMAKE_COMMAND}")

file(GLOB_RECURSE PELANTRO_CORE_TEST_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/core/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/tools/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/cmake/*_test.cpp)
file(GLOB_RECURSE PELANTRO_ALL_UI_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/ui/*_test.cpp)
set(PELANTRO_UI_LOGIC_TESTS)
set(PELANTRO_UI_TESTS)
foreach(test IN LISTS PELANTRO_ALL_UI_TESTS)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${test})
  string(REGEX REPLACE "_test\\.cpp$" ".cpp" tested ${rel})
  if(${CMAKE_SOURCE_DIR}/${tested} IN_LIST PELANTRO_UI_LOGIC_SOURCES)
    list(APPEND PELANTRO_UI_LOGIC_TESTS ${test})
  else()
    list(APPEND PELANTRO_UI_TESTS ${test})
  endif()
endforeach()
if(PELANTRO_CORE_TESTS)
  add_executable(pelantro_tests ${PELANTRO_CORE_TEST_FILES} ${PELANTRO_UI_LOGIC_TESTS})
  target_link_libraries(pelantro_tests PRIVATE pelantro_ui_logic pelantro_test_support GTest::gtest_main)
  add_dependencies(pelantro_tests ${PELANTRO_TEST_DEV_TARGET} pelantro_resources)
  pelantro_plain_test_code(pelantro_tests pelantro_core pelantro_ui_logic)
  set_target_properties(pelantro_tests PROPERTIES UNITY_BUILD_BATCH_SIZE ${PELANTRO_TESTS_UNITY_BATCH})
  gtest_discover_tests(pelantro_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600 LABELS core)
endif()

if(PELANTRO_GUI)
  if(PELANTRO_UI_TESTS)
    add_executable(pelantro_ui_tests ${PELANTRO_UI_TESTS})
    target_link_libraries(pelantro_ui_tests PRIVATE pelantro_ui pelantro_test_support GTest::gtest_main)
    pelantro_plain_test_code(pelantro_ui_tests pelantro_core pelantro_ui_logic pelantro_ui)
    set_target_properties(pelantro_ui_tests PROPERTIES UNITY_BUILD_BATCH_SIZE ${PELANTRO_TESTS_UNITY_BATCH})
    add_dependencies(pelantro_ui_tests ${PELANTRO_TEST_DEV_TARGET} pelantro_resources)
    # One X display is shared by every GUI test: grabs and focus are global, so they run one at a time.
    gtest_discover_tests(pelantro_ui_tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 600 LABELS gui RESOURCE_LOCK x_display)
  endif()
endif()

# The tests of the solver's and the export's worker threads under ThreadSanitizer. Only the
# workers, the queue they share with the caller (a header) and the tests are instrumented; they
# link against the ordinary core library, whose copies of the workers are not pulled in because
# these objects define them first. The same holds for the .xlsx layer, whose workbook copies share
# what they read and are used from two threads.
if(PELANTRO_TSAN_TESTS)
  file(GLOB PELANTRO_TSAN_XLSX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/xlsx/*.cpp)
  add_executable(pelantro_tsan_tests
    ${CMAKE_SOURCE_DIR}/tests/core/solver/solver_worker_test.cpp
    ${CMAKE_SOURCE_DIR}/core/solver/solver_worker.cpp
    ${CMAKE_SOURCE_DIR}/tests/core/exporter/worker_test.cpp
    ${CMAKE_SOURCE_DIR}/core/exporter/worker.cpp
    ${CMAKE_SOURCE_DIR}/tests/core/xlsx/workbook_copy_test.cpp
    ${PELANTRO_TSAN_XLSX_SOURCES})
  # Those objects must stand alone in the core library too: a batch that joined one of them with
  # other files would be pulled in for the others and define it twice.
  set_source_files_properties(${PELANTRO_TSAN_XLSX_SOURCES} ${CMAKE_SOURCE_DIR}/core/solver/solver_worker.cpp
    ${CMAKE_SOURCE_DIR}/core/exporter/worker.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(pelantro_tsan_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(pelantro_tsan_tests PRIVATE -fsanitize=thread -fno-omit-frame-pointer -g1)
  target_link_options(pelantro_tsan_tests PRIVATE -fsanitize=thread)
  target_link_libraries(pelantro_tsan_tests PRIVATE pelantro_platform pelantro_core GTest::gtest GTest::gtest_main)
endif()
