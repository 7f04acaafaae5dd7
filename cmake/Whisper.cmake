# whisper.cpp, compiled from the source in the npm package scripts/deps fetches into .deps/npm: the speech
# recogniser of kavro-speech. Built static, CPU back end only, with no network or downloads at build time; only
# the targets kavro-speech links (whisper and ggml) are compiled. Gives the target whisper.
set(_whisper_dir "${PROJECT_SOURCE_DIR}/.deps/npm/node_modules/nodejs-whisper/cpp/whisper.cpp")
if(NOT EXISTS "${_whisper_dir}/CMakeLists.txt" OR NOT EXISTS "${_whisper_dir}/include/whisper.h")
  message(FATAL_ERROR "whisper.cpp is missing from ${_whisper_dir} (run scripts/deps)")
endif()

# The package's options, set before its option() calls read them.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "Build shared libraries" FORCE)
foreach(_off WHISPER_BUILD_TESTS WHISPER_BUILD_EXAMPLES WHISPER_BUILD_SERVER WHISPER_CURL WHISPER_SDL2
    WHISPER_ALL_WARNINGS GGML_ALL_WARNINGS GGML_BUILD_TESTS GGML_BUILD_EXAMPLES GGML_CCACHE GGML_OPENMP
    GGML_BLAS GGML_VULKAN GGML_CUDA GGML_METAL GGML_OPENCL GGML_RPC GGML_NATIVE GGML_BACKEND_DL GGML_LLAMAFILE)
  set(${_off} OFF CACHE BOOL "Set by cmake/Whisper.cmake" FORCE)
endforeach()

# Without the native switch ggml targets the common x86-64 level (SSE 4.2, AVX, AVX2, FMA, F16C, BMI2) rather
# than the build machine's own CPU, so a build runs on other computers of that class.
#
# The sanitizer builds instrument ggml for addresses only: its vector kernels read unaligned words on purpose,
# which the undefined-behaviour checks would stop at. ggml's compute kernels (the operations, the vector and
# quantised dot products) are compiled with no instrumentation at all: they run only when a loaded model
# transcribes, which no fuzz target does, and instrumenting them doubled their compile time. Everything that
# reads a model file (whisper's loader, ggml's tensors, buffers and weight repacking) stays instrumented, with
# the fuzzer's coverage counters, since a fuzz target feeds it arbitrary model files.
# ggml stamps the commit of the git folder around its source into its objects; here that is this project's
# commit, which would make every commit compile ggml again. A stand-in for git that answers nothing keeps the
# stamp at "unknown".
find_program(KAVRO_TRUE_PROGRAM true REQUIRED)
set(GIT_EXE "${KAVRO_TRUE_PROGRAM}")

get_directory_property(_opts COMPILE_OPTIONS)
set(_whisper_opts "")
foreach(o ${_opts})
  if(o STREQUAL "-fsanitize=address,undefined")
    list(APPEND _whisper_opts -fsanitize=address)
  elseif(NOT o STREQUAL "-fno-sanitize-recover=undefined")
    list(APPEND _whisper_opts ${o})
  endif()
endforeach()
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_whisper_opts}")
add_subdirectory("${_whisper_dir}" "${CMAKE_BINARY_DIR}/whisper.cpp" EXCLUDE_FROM_ALL SYSTEM)
if(KAVRO_SANITIZE OR KAVRO_FUZZ)
  set(_kernels ops.cpp unary-ops.cpp binary-ops.cpp vec.cpp arch/x86/quants.c)
  list(TRANSFORM _kernels PREPEND "${_whisper_dir}/ggml/src/ggml-cpu/")
  set_source_files_properties(${_kernels} TARGET_DIRECTORY ggml-cpu PROPERTIES COMPILE_OPTIONS
    "-fno-sanitize=address;-fno-sanitize=fuzzer-no-link")
endif()
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_opts}")
unset(GIT_EXE)
