# Compiler set-up shared by every library: warnings, sanitizers, fuzzing and ccache.

find_program(KAVRO_CCACHE ccache)
if(KAVRO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KAVRO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KAVRO_CCACHE})
endif()

add_library(kavro_warnings INTERFACE)
target_compile_options(kavro_warnings INTERFACE -Wall -Wextra)
if(KAVRO_WERROR)
  target_compile_options(kavro_warnings INTERFACE -Werror)
endif()

if(KAVRO_SANITIZE OR KAVRO_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KAVRO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Adds a libFuzzer target from one source and registers it, with the folder that seeds its corpus,
# for scripts/test.
function(kavro_fuzz_target name source seeds)
  if(NOT KAVRO_FUZZ)
    return()
  endif()
  add_executable(${name} ${source})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KAVRO_FUZZ_TARGETS ${name})
  set_property(GLOBAL PROPERTY KAVRO_FUZZ_SEEDS_${name} ${seeds})
endfunction()
