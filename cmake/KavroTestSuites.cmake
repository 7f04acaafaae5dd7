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
    "  foreach(suite IN LISTS kavro_suites)\n"
    "    set_tests_properties(\${suite} PROPERTIES ${props})\n"
    "  endforeach()\n"
    "else()\n"
    "  add_test([==[${prefix}/NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
