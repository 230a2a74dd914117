# Read by CTest (through a test folder's TEST_INCLUDE_FILES): adds one test per GoogleTest suite
# of KESTREVALE_TEST_EXECUTABLE, named <prefix>.<Suite> and run as --gtest_filter=<Suite>.*.
#
# Each suite gets 120 s plus 15 s per case beyond the first: a hung case is still caught, while
# a suite of many cases under the sanitizers on a slow machine is not cut short.

if(NOT EXISTS "${KESTREVALE_TEST_EXECUTABLE}")
  add_test("${KESTREVALE_TEST_PREFIX}.NOT_BUILT" "${KESTREVALE_TEST_EXECUTABLE}")
  return()
endif()

if(NOT EXISTS "${KESTREVALE_TEST_SUITES_FILE}"
   OR "${KESTREVALE_TEST_EXECUTABLE}" IS_NEWER_THAN "${KESTREVALE_TEST_SUITES_FILE}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(
    COMMAND "${KESTREVALE_TEST_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${KESTREVALE_TEST_WORKING_DIRECTORY}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
    TIMEOUT 120)
  if(NOT result EQUAL 0)
    # Listing failed: one test that fails with the reason, so CTest shows it instead of passing.
    add_test("${KESTREVALE_TEST_PREFIX}.LIST_TESTS_FAILED" "${KESTREVALE_TEST_EXECUTABLE}" --gtest_list_tests)
    message(WARNING "${KESTREVALE_TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${errors}")
    return()
  endif()

  # "Suite.", "Prefix/Suite.", "Typed/0.  # TypeParam = int"; cases are indented below them.
  set(suites "")
  set(suite "")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(line MATCHES "^  [^ ]" AND suite)
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()

  set(content "")
  foreach(suite IN LISTS suites)
    set(name "${KESTREVALE_TEST_PREFIX}.${suite}")
    math(EXPR timeout "120 + 15 * (${count_${suite}} - 1)")
    string(APPEND content
      "add_test([==[${name}]==] [==[${KESTREVALE_TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES\n"
      "  WORKING_DIRECTORY [==[${KESTREVALE_TEST_WORKING_DIRECTORY}]==]\n"
      "  ENVIRONMENT QT_QPA_PLATFORM=offscreen\n"
      "  TIMEOUT ${timeout}\n"
      # Longer suites start first, so two cores are not left with one long suite at the end.
      "  COST ${count_${suite}}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      string(APPEND content "\n  DISABLED TRUE")
    endif()
    string(APPEND content ")\n")
  endforeach()
  file(WRITE "${KESTREVALE_TEST_SUITES_FILE}" "${content}")
endif()

include("${KESTREVALE_TEST_SUITES_FILE}")
