# Compiler set-up shared by every library: warnings, sanitizers, fuzzing and ccache.

find_program(KAVRO_CCACHE ccache)
if(KAVRO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KAVRO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KAVRO_CCACHE})
endif()

# lld links the test programs and the editor in about a quarter of the time the default linker takes (linking is
# not cached, so every build pays it); KAVRO_LLD=OFF keeps the default linker.
option(KAVRO_LLD "Link with lld when it is installed" ON)
if(KAVRO_LLD)
  find_program(KAVRO_LLD_PROGRAM ld.lld)
  if(KAVRO_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  endif()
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

# Tighter bounds for one fuzz target than scripts/test's defaults (20 s per input, 2048 MB, 1 MiB inputs), for a
# reader whose cost must stay linear in its input: an input slower or hungrier than this fails the run.
# kavro_fuzz_bounds(<target> [TIMEOUT <seconds>] [RSS_MB <megabytes>] [MAX_LEN <bytes>])
function(kavro_fuzz_bounds name)
  if(NOT KAVRO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 B "" "TIMEOUT;RSS_MB;MAX_LEN" "")
  foreach(k TIMEOUT RSS_MB MAX_LEN)
    if(DEFINED B_${k})
      set_property(GLOBAL PROPERTY KAVRO_FUZZ_${k}_${name} ${B_${k}})
    endif()
  endforeach()
endfunction()

# Batched builds: each target's sources are compiled a few at a time, each batch one generated source that
# includes its members. The headers the members share (GoogleTest, Boost.JSON, fmt, the document model) are then
# read and their inline code compiled once per batch instead of once per file, which roughly halves a clean
# build. Members are included by a path relative to the generated file, so a clone in another folder writes the
# same text and reuses the compiler cache. KAVRO_UNITY=OFF compiles every source on its own.
option(KAVRO_UNITY "Compile each target's sources in batches" ON)
set(KAVRO_UNITY_BATCH 8 CACHE STRING "Sources per batch of a batched build")

# Sources that cannot share a batch (they define helpers under names their neighbours use too) are listed, one
# path from the top of the tree per line, in cmake/unity-alone.txt and compiled on their own.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt" KAVRO_UNITY_ALONE REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt")

function(kavro_unity target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  # Batches are cut from the sorted list of all the target's sources, those kept apart included, so that
  # keeping one apart leaves every other batch as it was.
  set(members "")
  set(kept "")
  foreach(s ${sources})
    if(NOT IS_ABSOLUTE "${s}")
      set(s "${source_dir}/${s}")
    endif()
    # Generated sources and files outside the tree stay as they are.
    if(s MATCHES "\\.cpp$" AND s MATCHES "^${PROJECT_SOURCE_DIR}/" AND NOT s MATCHES "^${PROJECT_BINARY_DIR}/")
      list(APPEND members "${s}")
    else()
      list(APPEND kept "${s}")
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  list(SORT members)
  set(out_dir "${binary_dir}/unity")
  set(position 0)
  set(index 0)
  set(text "")
  foreach(s ${members})
    file(RELATIVE_PATH from_top "${PROJECT_SOURCE_DIR}" "${s}")
    if(from_top IN_LIST KAVRO_UNITY_ALONE)
      list(APPEND kept "${s}")
    else()
      file(RELATIVE_PATH rel "${out_dir}" "${s}")
      string(APPEND text "#include \"${rel}\"\n")
    endif()
    math(EXPR position "${position} + 1")
    math(EXPR end_of_batch "${position} % ${KAVRO_UNITY_BATCH}")
    if(end_of_batch EQUAL 0 OR position EQUAL count)
      if(NOT text STREQUAL "")
        file(CONFIGURE OUTPUT "${out_dir}/${target}_${index}.cpp" CONTENT "${text}" @ONLY)
        list(APPEND kept "${out_dir}/${target}_${index}.cpp")
      endif()
      math(EXPR index "${index} + 1")
      set(text "")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  # g++ takes an included source for a header and warns when a class there uses a type of the file's own
  # anonymous namespace, which is how tests and sources are written; the warning says nothing in a batch.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Batches every library, test and bench target defined in the given folders (fuzz targets have one source).
function(kavro_unity_folders)
  if(NOT KAVRO_UNITY)
    return()
  endif()
  foreach(dir ${ARGN})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
        kavro_unity(${t})
      endif()
    endforeach()
  endforeach()
endfunction()

# Test sources are compiled without optimisation and with line tables only: they are built on every change and
# run once, optimising them took two thirds of the sanitizer build, and a failure still points at its file and
# line. Libraries and benchmarks keep the build type's flags. An inline function a test also uses may be linked
# from the test's unoptimised copy, so a library's per-sample kernels in headers are always inlined.
# Every test program also carries the hang watch, which prints the stacks of a test that runs far too long.
function(kavro_test_programs)
  foreach(dir ${ARGN})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      if(t MATCHES "_tests$")
        target_compile_options(${t} PRIVATE -O0 -g1)
        target_link_libraries(${t} PRIVATE kavro_test_watch)
      endif()
    endforeach()
  endforeach()
endfunction()
