# Run after a test program is linked (cmake -P): writes a CTest file with one test for each of
# its suites, all of that suite's tests in one process. The sanitizer build runs its tests
# this way: a process of that build costs about 0.3 s of CPU to start and end (the
# sanitizers' set-up of every global, the leak check at exit), which one process a test paid
# 800 times. (The oracle tests are programs of their own, which that build leaves out.)
#   -DTEST_EXECUTABLE=… -DOUTPUT=… -DCORPUS=a:b:… -DTEST_ENVIRONMENT=… -DTIMEOUT=…
# CORPUS holds GoogleTest patterns ("Suite.Test", "Suite.*"), joined with ":". A suite that
# holds a test matching CORPUS is labelled "corpus", and told so.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed: ${status}")
endif()

# pattern_regexes(OUT "a:b"): each pattern as a regular expression of a whole name.
function(pattern_regexes out patterns)
  string(REPLACE ":" ";" patterns "${patterns}")
  set(regexes)
  foreach(pattern IN LISTS patterns)
    string(REGEX REPLACE "([][.+^$()|\\\\])" "\\\\\\1" regex "${pattern}")
    string(REPLACE "*" ".*" regex "${regex}")
    string(REPLACE "?" "." regex "${regex}")
    list(APPEND regexes "^${regex}$")
  endforeach()
  set(${out} "${regexes}" PARENT_SCOPE)
endfunction()
pattern_regexes(corpus_regexes "${CORPUS}")

function(matches out name regexes)
  foreach(regex IN LISTS regexes)
    if(name MATCHES "${regex}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

set(script "")
set(suite "")
set(suites)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  +([^ ]+)$" AND suite)
    set(name "${suite}.${CMAKE_MATCH_1}")
    if(NOT DEFINED "tests_${suite}")
      list(APPEND suites "${suite}")
      set("tests_${suite}" "")
      set("corpus_${suite}" FALSE)
    endif()
    string(APPEND "tests_${suite}" ":${name}")
    matches(corpus "${name}" "${corpus_regexes}")
    if(corpus)
      set("corpus_${suite}" TRUE)
    endif()
  endif()
endforeach()

set(every_filter "")
foreach(suite IN LISTS suites)
  string(SUBSTRING "${tests_${suite}}" 1 -1 filter)
  string(APPEND every_filter ":${filter}")
  if(corpus_${suite})
    set(labels "LABELS corpus")
    set(label_value 1)
  else()
    set(labels "")
    set(label_value 0)
  endif()
  string(APPEND script
    "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${TEST_ENVIRONMENT}]==] "
    "ENVIRONMENT_MODIFICATION [==[VELLUMAR_TEST_CORPUS_LABEL=set:${label_value}]==] "
    "TIMEOUT ${TIMEOUT} ${labels})\n")
endforeach()

# The suites' filters together select, by GoogleTest's own matching, exactly the tests that
# the program lists: a slip in the grouping above (a test dropped from each suite, a suite
# lost) would leave tests unrun, with every suite passing.
string(SUBSTRING "${every_filter}" 1 -1 every_filter)
set(wanted "${listing}")
set(status_wanted 0)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${every_filter}"
  OUTPUT_VARIABLE grouped RESULT_VARIABLE status_grouped TIMEOUT 60)
if(NOT status_wanted EQUAL 0 OR NOT status_grouped EQUAL 0 OR NOT wanted STREQUAL grouped)
  # Named for the message only: the check above is GoogleTest's.
  function(full_names out listing)
    set(names)
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "  *#.*$" "" line "${line}")
      if(line MATCHES "^([^ ].*)\\.$")
        set(group "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  +([^ ]+)$")
        list(APPEND names "${group}.${CMAKE_MATCH_1}")
      endif()
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
  endfunction()
  full_names(wanted_names "${wanted}")
  full_names(grouped_names "${grouped}")
  set(unrun ${wanted_names})
  list(REMOVE_ITEM unrun ${grouped_names})
  set(extra ${grouped_names})
  list(REMOVE_ITEM extra ${wanted_names})
  list(JOIN unrun " " unrun)
  list(JOIN extra " " extra)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "tests/suite_tests.cmake: the suites written for ${TEST_EXECUTABLE} do not run exactly "
    "the tests it lists (--gtest_list_tests). Left unrun: ${unrun}. Run though not "
    "listed so: ${extra}.")
endif()
file(WRITE "${OUTPUT}" "${script}")
