# kestrevale_library(NAME <target> LINKS <deps...>)
# One library per source folder; every .cpp/.h in the folder belongs to it.
function(kestrevale_library)
  cmake_parse_arguments(ARG "" "NAME" "LINKS;RESOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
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
# One GoogleTest executable per test folder, each test registered with CTest.
function(kestrevale_test)
  cmake_parse_arguments(ARG "" "NAME" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINKS} kestrevale_test_support kestrevale_warnings)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
