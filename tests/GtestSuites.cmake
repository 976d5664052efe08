# Run by ctest (through a test include file) when a test program is newer
# than its list: writes one ctest test for each test suite of the program,
# `<suite>` running `<program> --gtest_filter=<suite>.*`. A program started
# once a suite instead of once a test saves most of the start-up (libraries,
# the toolkit, the fonts), which is most of a short test's time.
#
# Variables: SUITES_EXECUTABLE, SUITES_WORKING_DIR, SUITES_PROPERTIES (a list
# of property/value pairs), SUITES_TEST_TIMEOUT (seconds a test),
# SUITES_DISCOVERY_TIMEOUT, SUITES_OUT (the file written).

function(tidemark_suites_quote out text)
  string(REPLACE "]==]" "]==] \"]==]\" [==[" text "${text}")
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

execute_process(
  COMMAND "${SUITES_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${SUITES_WORKING_DIR}"
  TIMEOUT ${SUITES_DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${SUITES_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(current "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(current "${CMAKE_MATCH_1}")
    list(APPEND suites "${current}")
    set(count_${current} 0)
  elseif(current AND line MATCHES "^  [^ ]")
    math(EXPR count_${current} "${count_${current}} + 1")
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  # A suite runs its tests one after another: it gets their time together,
  # up to half an hour.
  math(EXPR timeout "${SUITES_TEST_TIMEOUT} * ${count_${suite}}")
  if(timeout GREATER 1800)
    set(timeout 1800)
  endif()
  tidemark_suites_quote(name "${suite}")
  tidemark_suites_quote(filter "--gtest_filter=${suite}.*")
  tidemark_suites_quote(exe "${SUITES_EXECUTABLE}")
  tidemark_suites_quote(dir "${SUITES_WORKING_DIR}")
  string(APPEND script "add_test(${name} ${exe} ${filter})\n")
  set(properties "")
  foreach(item IN LISTS SUITES_PROPERTIES)
    tidemark_suites_quote(quoted "${item}")
    string(APPEND properties " ${quoted}")
  endforeach()
  string(APPEND script
    "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${dir} TIMEOUT ${timeout}${properties})\n")
endforeach()
file(WRITE "${SUITES_OUT}" "${script}")
