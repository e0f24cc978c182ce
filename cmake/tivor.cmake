# A library that keeps its Windows file name (TVDM.DLL, MOOND1.CNV, ...).
function(tivor_windows_library target file_name)
  get_filename_component(stem ${file_name} NAME_WE)
  get_filename_component(ext ${file_name} EXT)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${stem} SUFFIX ${ext})
endfunction()

# One GoogleTest binary for an area: tivor_test(name SOURCES... LIBS...)
function(tivor_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The sources are also compiled in, for runs outside ctest.
  target_compile_definitions(${name} PRIVATE
    TIVOR_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TIVOR_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # ctest runs get the headless screen; build.sh exports the folders as well.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TIVOR_SCREEN=headless")
endfunction()

# Resource compilation (tools/rc) once it exists.
if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/resources.cmake)
  include(${PROJECT_SOURCE_DIR}/cmake/resources.cmake)
endif()

