# Read by ctest before it runs tests (farm_register_tests, tests/CMakeLists.txt): registers each
# test of a GoogleTest program as a test of its own, run alone with --gtest_filter. The list is
# asked of the program only when the program or its registration is newer than the list kept in
# TESTS_FILE.
#
# Unlike gtest_discover_tests, no test gets a skip expression: ctest would take GoogleTest's skip
# line over the exit status, and count a test that skipped and then failed at exit as skipped.
# Whether a test skipped is left to PROPERTIES (SKIP_RETURN_CODE).
function(farm_register_gtests)
  cmake_parse_arguments(R "" "EXECUTABLE;WORKING_DIRECTORY;TESTS_FILE;LIST_TIMEOUT" "PROPERTIES" ${ARGN})
  get_filename_component(program ${R_EXECUTABLE} NAME)
  if(NOT EXISTS "${R_EXECUTABLE}")
    add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)
    return()
  endif()
  if(NOT EXISTS "${R_TESTS_FILE}"
     OR NOT "${R_TESTS_FILE}" IS_NEWER_THAN "${R_EXECUTABLE}"
     OR NOT "${R_TESTS_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}"
     OR NOT "${R_TESTS_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    farm_write_gtests_file()
  endif()
  include("${R_TESTS_FILE}")
endfunction()

# The tests file for farm_register_gtests (whose arguments it reads), from the program's
# --gtest_list_tests: a line "Suite." starts a suite, each indented line under it names a test;
# GoogleTest's "# GetParam()" comments are left out of the names. A disabled test would run
# nothing and pass, so it is registered as disabled.
function(farm_write_gtests_file)
  execute_process(COMMAND "${R_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${R_WORKING_DIRECTORY}"
                  TIMEOUT ${R_LIST_TIMEOUT}
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  # What the program says on stderr while listing (Qt's start-up notes) matters only when it fails.
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${R_EXECUTABLE} --gtest_list_tests ended with ${result}:\n${listing}${errors}")
  endif()
  set(properties "")
  foreach(value IN LISTS R_PROPERTIES)
    string(APPEND properties " [==[${value}]==]")
  endforeach()
  string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite "")
  set(script "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
      set(suite ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  ([A-Za-z0-9_/]+)$" AND NOT suite STREQUAL "")
      set(test ${suite}.${CMAKE_MATCH_1})
      string(APPEND script "add_test([==[${test}]==] [==[${R_EXECUTABLE}]==] [==[--gtest_filter=${test}]==])\n"
                           "set_tests_properties([==[${test}]==] PROPERTIES"
                           " WORKING_DIRECTORY [==[${R_WORKING_DIRECTORY}]==]${properties})\n")
      if(test MATCHES "(^|[./])DISABLED_")
        string(APPEND script "set_tests_properties([==[${test}]==] PROPERTIES DISABLED TRUE)\n")
      endif()
      # A suite named ...LongTest waits minutes by design (a network time-out): "ctest -LE long"
      # leaves it out of a quick run.
      if(suite MATCHES "LongTest$")
        string(APPEND script "set_tests_properties([==[${test}]==] PROPERTIES LABELS long)\n")
      endif()
    endif()
  endforeach()
  # Written whole, then renamed: another ctest reading the list at the same time never sees half.
  string(RANDOM LENGTH 12 token)
  file(WRITE "${R_TESTS_FILE}.${token}" "${script}")
  file(RENAME "${R_TESTS_FILE}.${token}" "${R_TESTS_FILE}")
endfunction()
