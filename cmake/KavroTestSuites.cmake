# Registers a GoogleTest program with CTest one test suite at a time: each suite runs in one process, so the
# program's start (loading, the sanitizers' set-up, the interface's fonts and icons) is paid once per suite
# instead of once per test. The suites are listed after each link, as gtest_discover_tests would list tests.
#
#   kavro_test_suites(<target> [PROPERTIES <name> <value> ...])
#
# CTest names each entry "<program>/<suite>" (the program's name without "kavro_"/"vellumrig_" and "_tests"):
# `ctest -R Timeline` runs the suite, `ctest -R editor/` one program's suites. One test alone still runs through
# the program: `build/default/kavro-editor/kavro_editor_tests --gtest_filter=Suite.Test`.
set(KAVRO_LIST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KavroListSuites.cmake")

# A suite's whole time is bounded by this; each test in it is still watched on its own by the hang watch
# (KAVRO_TEST_HANG_SECONDS), which prints the stacks of one that hangs.
set(KAVRO_SUITE_TIMEOUT 1200)

# The suites' run times under the sanitizers (cmake/test-costs.txt) become their COST: CTest starts the costliest
# first in a build folder with no run times of its own yet (a fresh clone), so that no long suite is left to run
# alone on one core at the end; once a folder has its own times, CTest uses those.
set(KAVRO_TEST_COSTS "${CMAKE_BINARY_DIR}/kavro_test_costs.cmake")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/test-costs.txt")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/test-costs.txt" _kavro_cost_lines REGEX "^[^# ]+ [0-9]+$")
set(_kavro_costs "")
foreach(line IN LISTS _kavro_cost_lines)
  string(REPLACE " " ";" pair "${line}")
  list(GET pair 0 suite)
  list(GET pair 1 seconds)
  string(APPEND _kavro_costs "set([==[kavro_cost_${suite}]==] ${seconds})\n")
endforeach()
file(WRITE "${KAVRO_TEST_COSTS}" "${_kavro_costs}")

function(kavro_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PROPERTIES")
  string(REGEX REPLACE "^(kavro|vellumrig)_" "" prefix "${target}")
  string(REGEX REPLACE "_tests$" "" prefix "${prefix}")
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  # Listed again whenever the program links, and also when the list is missing (a build folder configured
  # before the program's suites were listed this way).
  add_custom_command(
    OUTPUT "${listed}"
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${target}>" "-DPREFIX=${prefix}" "-DOUT=${listed}"
            "-DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}" -P "${KAVRO_LIST_SUITES_SCRIPT}"
    DEPENDS ${target} "${KAVRO_LIST_SUITES_SCRIPT}"
    VERBATIM)
  add_custom_target(${target}_suites ALL DEPENDS "${listed}")
  # The properties are written here, at configure time, so values holding ";" or "=" pass unchanged.
  set(props "TIMEOUT ${KAVRO_SUITE_TIMEOUT}")
  list(LENGTH ARG_PROPERTIES n)
  if(n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET ARG_PROPERTIES ${i} name)
      list(GET ARG_PROPERTIES ${j} value)
      string(APPEND props " ${name} [==[${value}]==]")
    endforeach()
  endif()
  file(WRITE "${include}"
    "if(EXISTS [==[${listed}]==])\n"
    "  include([==[${listed}]==])\n"
    "  include([==[${KAVRO_TEST_COSTS}]==])\n"
    "  foreach(suite IN LISTS kavro_suites)\n"
    "    set_tests_properties(\${suite} PROPERTIES ${props})\n"
    "    if(DEFINED \"kavro_cost_\${suite}\")\n"
    "      set_tests_properties(\${suite} PROPERTIES COST \${kavro_cost_\${suite}})\n"
    "    endif()\n"
    "  endforeach()\n"
    "else()\n"
    "  add_test([==[${prefix}/NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
