# Run by CTest before the tests (zept_test): lists a test program's tests and registers one
# CTest entry per GoogleTest suite, run as `program --gtest_filter=Suite.*`, so that a suite's
# tests share one process start (the process's state restarts before each test: TestMain.cpp).
# Small suites (fewer than kSmallSuite tests) share an entry with the program's next small ones
# until it holds kSmallEntry tests: a start of a program that links the screens costs more CPU
# than most such suites' tests, nearly half of it in the kernel.  A shared entry is named with
# its suites' names joined by "+", so `ctest -R Suite` still finds it.  An entry in which a test skipped
# itself shows as skipped (SKIP_RETURN_CODE, tests/support/TestMain.cpp), whatever ran beside it.
# The list is made again when the program is newer than it.
#
# In: SETTINGS (the file that sets these), PROGRAM, TARGET, LIST_FILE (where the entries are written), TIMEOUT (seconds for one
# test), SERIAL, APART (suites whose tests each get an entry of their own, so that CTest runs
# them side by side), PROPERTIES (further properties of every entry, as set_tests_properties
# takes them).
#
# With ZEPT_TEST_WHOLE=1 in CTest's environment each program is instead one entry, named as the
# program and run with no filter: every test of it in one process, as a whole program run by
# hand would (`ZEPT_TEST_WHOLE=1 ctest --preset default -j 3`).  Its list is kept apart.  With
# GTEST_SHUFFLE=1 and GTEST_RANDOM_SEED=<n> beside it each program runs its tests in the order
# that seed gives, as scripts/test does after the ordinary run.
#
# A function: CTest reads every program's list in one scope, and one program's suites must not
# be taken for another's of the same name.
function(zept_list_suites)
  if(EXISTS "${LIST_FILE}" AND "${LIST_FILE}" IS_NEWER_THAN "${PROGRAM}"
     AND "${LIST_FILE}" IS_NEWER_THAN "${SETTINGS}"
     AND "${LIST_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    return()
  endif()

  get_filename_component(working_dir "${LIST_FILE}" DIRECTORY)
  execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${working_dir}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    # An entry that fails and says why, rather than a program whose tests silently vanish.
    file(WRITE "${LIST_FILE}"
      "add_test([==[${TARGET}_cannot_list_its_tests]==] [==[${PROGRAM}]==] --gtest_list_tests)\n")
    return()
  endif()

  # "Suite." (a parameterised one followed by "  # TypeParam = ..."), then its tests indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_|/DISABLED_")
        set(suite "")
      endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      set(test "${CMAKE_MATCH_1}")
      if(NOT test MATCHES "^DISABLED_")
        if(NOT DEFINED count_${suite})
          list(APPEND suites "${suite}")
          set(count_${suite} 0)
          set(first_${suite} "${test}")
          set(tests_${suite} "")
        endif()
        math(EXPR count_${suite} "${count_${suite}} + 1")
        list(APPEND tests_${suite} "${test}")
      endif()
    endif()
  endforeach()

  set(out "")
  if(DEFINED ENV{ZEPT_TEST_WHOLE} AND NOT "$ENV{ZEPT_TEST_WHOLE}" STREQUAL ""
     AND NOT "$ENV{ZEPT_TEST_WHOLE}" STREQUAL "0")
    set(count 0)
    foreach(suite IN LISTS suites)
      math(EXPR count "${count} + ${count_${suite}}")
    endforeach()
    math(EXPR timeout "${TIMEOUT} * ${count}")
    string(APPEND out
      "add_test([==[${TARGET}]==] [==[${PROGRAM}]==])\n"
      "set_tests_properties([==[${TARGET}]==] PROPERTIES TIMEOUT ${timeout} RUN_SERIAL ${SERIAL}"
      " SKIP_RETURN_CODE 77 ${PROPERTIES})\n")
    file(WRITE "${LIST_FILE}" "${out}")
    return()
  endif()
  set(shared_names "")
  set(shared_filters "")
  set(shared_count 0)
  foreach(suite IN LISTS suites)
    list(FIND APART "${suite}" apart)  # (CTest reads this without the policies IN_LIST needs)
    if(apart GREATER -1)
      foreach(test IN LISTS tests_${suite})
        zept_add_entry("${suite}.${test}" "${suite}.${test}" "${TIMEOUT}")
      endforeach()
      continue()
    endif()
    # A suite of one test is named as the test is (the monkey's, run by its name in
    # scripts/test, shares its suite's name with the app's tests).
    if(count_${suite} EQUAL 1)
      set(name "${suite}.${first_${suite}}")
      set(filter "${suite}.${first_${suite}}")
    else()
      set(name "${suite}")
      set(filter "${suite}.*")
    endif()
    if(count_${suite} LESS kSmallSuite)
      list(APPEND shared_names "${name}")
      list(APPEND shared_filters "${filter}")
      math(EXPR shared_count "${shared_count} + ${count_${suite}}")
      if(NOT shared_count LESS kSmallEntry)
        zept_add_shared_entry()
      endif()
      continue()
    endif()
    # Each test has TIMEOUT (TestMain.cpp); the entry the sum of its tests'.
    math(EXPR timeout "${TIMEOUT} * ${count_${suite}}")
    zept_add_entry("${name}" "${filter}" "${timeout}")
  endforeach()
  zept_add_shared_entry()
  file(WRITE "${LIST_FILE}" "${out}")
endfunction()

# The whole programs' entries are listed in a file of their own, beside the suites' one.
if(DEFINED ENV{ZEPT_TEST_WHOLE} AND NOT "$ENV{ZEPT_TEST_WHOLE}" STREQUAL ""
   AND NOT "$ENV{ZEPT_TEST_WHOLE}" STREQUAL "0")
  set(LIST_FILE "${LIST_FILE}.whole")
endif()

set(kSmallSuite 10)
set(kSmallEntry 20)

# Appends to `out` of the caller an entry running the tests the filter names.
macro(zept_add_entry entry filter timeout)
  string(APPEND out
    "add_test([==[${entry}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${entry}]==] PROPERTIES TIMEOUT ${timeout} RUN_SERIAL ${SERIAL}"
    " SKIP_RETURN_CODE 77 ${PROPERTIES})\n")
endmacro()

# Appends to `out` of the caller the entry of the small suites gathered so far, if any, and
# starts gathering again.
macro(zept_add_shared_entry)
  if(shared_names)
    list(JOIN shared_names "+" shared_name)
    list(JOIN shared_filters ":" shared_filter)
    math(EXPR timeout "${TIMEOUT} * ${shared_count}")
    zept_add_entry("${shared_name}" "${shared_filter}" "${timeout}")
  endif()
  set(shared_names "")
  set(shared_filters "")
  set(shared_count 0)
endmacro()

zept_list_suites()
