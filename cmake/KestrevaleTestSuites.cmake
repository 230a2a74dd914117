# Read by CTest (through a test folder's TEST_INCLUDE_FILES): adds one test per GoogleTest suite
# of KESTREVALE_TEST_EXECUTABLE, named <prefix>.<Suite> and run as --gtest_filter=<Suite>.*.
#
# A suite's time limit follows its cases: 180 s plus 20 s a case, times the build's scale (the
# sanitizer build is slower) and times KESTREVALE_TEST_TIME_SCALE when set (a loaded machine; the
# tests' own waits read the same factor). A hung case is still caught; a suite whose cases all
# do slow work on a busy machine is not cut short. The limits are worked out each time CTest
# starts, so the factor can change between runs without a rebuild.

# <name> <executable> <suite> <working directory> <cases> <disabled>
function(kestrevale_suite_test name executable suite directory cases disabled)
  set(scale "${KESTREVALE_TEST_BUILD_SCALE}")
  if(NOT scale)
    set(scale 1)
  endif()
  set(machine "$ENV{KESTREVALE_TEST_TIME_SCALE}")
  if(NOT machine MATCHES "^[0-9]+(\\.[0-9]+)?$")
    set(machine 1)
  endif()
  math(EXPR base "(180 + 20 * ${cases}) * ${scale}")
  # CMake's arithmetic is in integers: the machine's factor is applied in hundredths.
  string(REGEX MATCH "^[0-9]+" whole "${machine}")
  set(fraction "0")
  if(machine MATCHES "\\.([0-9]+)$")
    string(SUBSTRING "${CMAKE_MATCH_1}00" 0 2 fraction)
  endif()
  math(EXPR timeout "${base} * (${whole} * 100 + ${fraction}) / 100")
  if(timeout LESS base)
    set(timeout ${base})
  endif()
  add_test("${name}" "${executable}" "--gtest_filter=${suite}.*")
  set_tests_properties("${name}" PROPERTIES
    WORKING_DIRECTORY "${directory}"
    ENVIRONMENT QT_QPA_PLATFORM=offscreen
    TIMEOUT ${timeout}
    # Longer suites start first, so two cores are not left with one long suite at the end.
    COST ${cases})
  if(disabled)
    set_tests_properties("${name}" PROPERTIES DISABLED TRUE)
  endif()
endfunction()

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
    set(disabled FALSE)
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      set(disabled TRUE)
    endif()
    string(APPEND content
      "kestrevale_suite_test([==[${KESTREVALE_TEST_PREFIX}.${suite}]==] "
      "[==[${KESTREVALE_TEST_EXECUTABLE}]==] [==[${suite}]==] "
      "[==[${KESTREVALE_TEST_WORKING_DIRECTORY}]==] ${count_${suite}} ${disabled})\n")
  endforeach()
  file(WRITE "${KESTREVALE_TEST_SUITES_FILE}" "${content}")
endif()

include("${KESTREVALE_TEST_SUITES_FILE}")
