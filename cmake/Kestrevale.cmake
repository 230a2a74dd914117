set(KESTREVALE_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KestrevaleTestSuites.cmake)

# kestrevale_library(NAME <target> LINKS <deps...>)
# One library per source folder; every .cpp/.h in the folder and its subfolders belongs to it.
function(kestrevale_library)
  cmake_parse_arguments(ARG "" "NAME" "LINKS;RESOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A program's entry point lives beside its library, not in it.
  list(FILTER sources EXCLUDE REGEX "/entry/")
  if(NOT sources)
    # A folder whose first sources have not arrived yet still gives a library to link.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_empty.cpp)
    file(WRITE ${placeholder} "// No sources yet.\n")
    set(sources ${placeholder})
  endif()
  add_library(${ARG_NAME} STATIC ${sources} ${ARG_RESOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINKS} PRIVATE kestrevale_warnings)
endfunction()

# kestrevale_test(NAME <target> LINKS <deps...>)
# One GoogleTest executable per test folder; each test suite is one CTest test (one process for
# all its cases, run with --gtest_filter=Suite.*), so a failure names the suite in CTest and the
# case in its output.
function(kestrevale_test)
  cmake_parse_arguments(ARG "" "NAME" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINKS} kestrevale_test_support kestrevale_warnings)
  kestrevale_add_test_suites(${ARG_NAME})
endfunction()

# Registers one CTest test per GoogleTest suite of <target>. The suites are listed when CTest
# starts (the executable's --gtest_list_tests, cached until the executable changes), so new
# suites need no CMake run.
function(kestrevale_add_test_suites target)
  string(REGEX REPLACE "^kestrevale_(.*)_tests$" "\\1" prefix ${target})
  # The sanitizer build runs several times slower; its suites get as much longer (the tests'
  # own waits scale the same way, see tests/support/AsyncTestHelpers.h).
  set(build_scale 1)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
    set(build_scale 3)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(KESTREVALE_TEST_EXECUTABLE \"$<TARGET_FILE:${target}>\")
set(KESTREVALE_TEST_PREFIX \"${prefix}\")
set(KESTREVALE_TEST_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
set(KESTREVALE_TEST_SUITES_FILE \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_list.cmake\")
set(KESTREVALE_TEST_BUILD_SCALE ${build_scale})
include(\"${KESTREVALE_TEST_SUITES_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
