# The GPU renderer (kavro_render::gpu) and the library shader translator (kavro_render::lab): Vulkan on the
# process-wide device, built-in passes written in GLSL 450 and compiled at run time with glslang, every module
# checked with SPIRV-Tools before it reaches the driver.
find_package(Vulkan REQUIRED)
# glslang's CMake config refers to Threads::Threads and to SPIRV-Tools' targets without finding them itself.
find_package(Threads REQUIRED)
find_package(SPIRV-Tools REQUIRED)
find_package(SPIRV-Tools-opt REQUIRED)
find_package(glslang REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)

file(GLOB KAVRO_RENDER_GPU_SOURCES CONFIGURE_DEPENDS src/gpu/*.cpp src/lab/*.cpp src/qm/*.cpp)
# The library of kept programs and their parameters belong to the planner's library (CMakeLists.txt).
list(FILTER KAVRO_RENDER_GPU_SOURCES EXCLUDE REGEX "src/lab/(library|params|cross_fade)\\.cpp$")
add_library(kavro_render_gpu ${KAVRO_RENDER_GPU_SOURCES})
target_include_directories(kavro_render_gpu PUBLIC include PRIVATE src)
target_compile_definitions(kavro_render_gpu PRIVATE VULKAN_HPP_NO_CONSTRUCTORS VULKAN_HPP_NO_SPACESHIP_OPERATOR)
target_link_libraries(kavro_render_gpu
  PUBLIC kavro_render tl::expected fmt::fmt Threads::Threads
  PRIVATE Vulkan::Vulkan glslang::glslang glslang::SPIRV glslang::glslang-default-resource-limits SPIRV-Tools-static
          PkgConfig::PCRE2 kavro_warnings)
# glslang is built without run-time type information, so the sanitizer's vptr check (which needs the typeinfo of
# glslang's classes) cannot be used on the sources that include it.
if(KAVRO_SANITIZE OR KAVRO_FUZZ)
  target_compile_options(kavro_render_gpu PRIVATE -fno-sanitize=vptr)
endif()

if(KAVRO_TESTS)
  file(GLOB KAVRO_RENDER_GPU_TESTS CONFIGURE_DEPENDS tests/gpu/*.cpp)
  add_executable(kavro_render_gpu_tests ${KAVRO_RENDER_GPU_TESTS})
  target_include_directories(kavro_render_gpu_tests PRIVATE tests)
  target_link_libraries(kavro_render_gpu_tests PRIVATE kavro_render_gpu kavro_warnings GTest::gtest GTest::gtest_main)
  # The Vulkan driver's allocations are unloaded with it before the leak check runs and cannot be told apart from
  # ours, so the GPU tests run without the leak check (as the window tests do).
  kavro_test_suites(kavro_render_gpu_tests
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

if(KAVRO_BENCH AND NOT KAVRO_FUZZ)
  file(GLOB KAVRO_RENDER_GPU_BENCH CONFIGURE_DEPENDS bench/gpu_*.cpp)
  add_executable(kavro_render_gpu_bench ${KAVRO_RENDER_GPU_BENCH})
  # The plan benchmarks measure a bare pass of the device beside the renderer, so they see its internals.
  target_include_directories(kavro_render_gpu_bench PRIVATE src)
  target_compile_definitions(kavro_render_gpu_bench PRIVATE VULKAN_HPP_NO_CONSTRUCTORS VULKAN_HPP_NO_SPACESHIP_OPERATOR)
  target_link_libraries(kavro_render_gpu_bench PRIVATE kavro_render_gpu kavro_warnings Vulkan::Vulkan
    benchmark::benchmark benchmark::benchmark_main)
endif()

file(GLOB KAVRO_RENDER_GPU_FUZZ CONFIGURE_DEPENDS fuzz/lab_*.cpp)
foreach(f ${KAVRO_RENDER_GPU_FUZZ})
  get_filename_component(n ${f} NAME_WE)
  kavro_fuzz_target(kavro_render_${n} ${f} ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/lab kavro_render_gpu)
endforeach()
