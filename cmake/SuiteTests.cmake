# Run by CTest when it reads the tests of a folder: registers one test per suite of a GoogleTest program.
# Set by the including file: VAMO_SUITE_PROGRAM, VAMO_SUITE_DIR (working folder), VAMO_SUITE_PREFIX,
# VAMO_SUITE_LIST (the generated list, made again whenever the program is newer), VAMO_SUITE_ENV (a list of
# NAME=value), VAMO_SUITE_RESULTS (the folder of the suites' XML results), VAMO_SUITE_TIMEOUT.
#
# A suite's cases run in one process: a process per case paid the program start, the embedded engine's start and
# the first window's set-up again for every case. CTest still tells the suites apart, and `-R` selects them by
# "<prefix><Suite>"; the results folder holds each suite's cases with their outcome. Every suite requires the fixture
# that checks the build's data root before and after the tests (tests/CMakeLists.txt).

if(NOT EXISTS "${VAMO_SUITE_PROGRAM}")
  add_test("${VAMO_SUITE_PREFIX}NOT_BUILT" "${VAMO_SUITE_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${VAMO_SUITE_LIST}" OR "${VAMO_SUITE_PROGRAM}" IS_NEWER_THAN "${VAMO_SUITE_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VAMO_SUITE_LIST}")
  # The listing's environment goes to the program alone (through env): CTest's own environment is inherited by
  # every test it starts afterwards.
  execute_process(COMMAND env QT_QPA_PLATFORM=offscreen ${VAMO_SUITE_ENV} "${VAMO_SUITE_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${VAMO_SUITE_DIR}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${VAMO_SUITE_PROGRAM} --gtest_list_tests failed (${rc}):\n${errors}")
  endif()
  # The comments after a name (type and value parameters) may hold anything; only the names matter here.
  string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
  string(REGEX REPLACE "[][;]" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(environment QT_QPA_PLATFORM=offscreen ${VAMO_SUITE_ENV})
  set(out "")
  set(suite "")
  set(cases 0)
  # A suite line ("Suite." or "Prefix/Suite.  # TypeParam = ...") opens a suite; its case lines are indented.
  # A suite whose cases are all disabled runs nothing and is not registered.
  macro(flush_suite)
    if(NOT suite STREQUAL "" AND cases GREATER 0)
      set(name "${VAMO_SUITE_PREFIX}${suite}")
      # A parameterised suite is named "<instance>/<suite>": one file name without the folder separator.
      string(REPLACE "/" "-" result "${name}")
      string(APPEND out
        "add_test([==[${name}]==] [==[${VAMO_SUITE_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==]"
        " [==[--gtest_output=xml:${VAMO_SUITE_RESULTS}/${result}.xml]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${VAMO_SUITE_DIR}]==]"
        " ENVIRONMENT [==[${environment}]==] TIMEOUT ${VAMO_SUITE_TIMEOUT}"
        " FIXTURES_REQUIRED vamo_data_root)\n")
    endif()
  endmacro()
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
      flush_suite()
      set(suite "${CMAKE_MATCH_1}")
      set(cases 0)
      if(suite MATCHES "(^|/)DISABLED_")
        set(suite "")
      endif()
    elseif(line MATCHES "^  ([A-Za-z0-9_/]+)")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR cases "${cases} + 1")
      endif()
    endif()
  endforeach()
  flush_suite()
  file(WRITE "${VAMO_SUITE_LIST}" "${out}")
endif()
include("${VAMO_SUITE_LIST}")
