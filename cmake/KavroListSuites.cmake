# Run after a test program links (cmake -P): lists its suites with --gtest_list_tests and writes the CTest
# entries, one per suite, into OUT. Inputs: PROGRAM, PREFIX, OUT, WORKDIR.
execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(out "set(kavro_suites)\n")
foreach(line IN LISTS lines)
  # A suite's line starts at the margin and ends its name with a dot ("Suite." or "Prefix/Suite/0.  # TypeParam");
  # its tests follow indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${PREFIX}/${suite}")
    string(APPEND out
      "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==])\n"
      "list(APPEND kavro_suites [==[${name}]==])\n")
  endif()
endforeach()
file(WRITE "${OUT}.new" "${out}")
file(RENAME "${OUT}.new" "${OUT}")
