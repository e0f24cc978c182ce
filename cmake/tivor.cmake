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
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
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


# The folders a part of the program may include from. Code names headers by their
# path from the root ("msgbase/files.h"); each part's include folder holds links to
# its own folder and to the folders it may use, and nothing else, so that including
# a header of a part it may not use fails to compile.
#   tivor_part(<target> <own folder> USES <folder>...)
function(tivor_part target own)
  cmake_parse_arguments(P "" "" "USES" ${ARGN})
  set(farm ${PROJECT_BINARY_DIR}/parts/${target})
  file(REMOVE_RECURSE ${farm})
  file(MAKE_DIRECTORY ${farm})
  set(folders ${own} ${P_USES})
  list(SORT folders)
  set(linked)
  foreach(f ${folders})
    set(covered FALSE)
    foreach(l ${linked})
      string(FIND "${f}/" "${l}/" at)
      if(at EQUAL 0)
        set(covered TRUE)
      endif()
    endforeach()
    if(covered)
      continue()
    endif()
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${f})
      message(FATAL_ERROR "tivor_part(${target}): no folder ${f}")
    endif()
    get_filename_component(parent ${farm}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${f} ${farm}/${f} SYMBOLIC)
    list(APPEND linked ${f})
  endforeach()
  target_include_directories(${target} PRIVATE ${farm})
  set_property(TARGET ${target} PROPERTY TIVOR_PART_USES ${folders})
endfunction()
