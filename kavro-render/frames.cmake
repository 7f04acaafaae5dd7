# The frame compositor (kavro_render::frames, kavro_render::sources): one time of a project made into a drawn
# frame, below both the player and the export. The frame sources decode the pictures the planner asks for, the
# frame drawer plans and draws single frames, and a frame is drawn on the CPU when its plan allows it, else on the
# GPU renderer. It sits above the text library (captions, live graphics), which itself links the planner's library.
file(GLOB KAVRO_RENDER_FRAMES_SOURCES CONFIGURE_DEPENDS src/frames/*.cpp)
add_library(kavro_render_frames ${KAVRO_RENDER_FRAMES_SOURCES})
target_include_directories(kavro_render_frames PUBLIC include PRIVATE src)
# Every frame the GPU draws for an export goes through this conversion; vectorized, it takes 4 ms at 1080p
# instead of 9 (it is compiled on its own: cmake/unity-alone.txt).
set_source_files_properties(src/frames/planes_of_frame.cpp PROPERTIES COMPILE_OPTIONS "-O3")
# So is the scaling of every frame of a zoomed recording's export (its loops' tails; the rest is written in SIMD).
set_source_files_properties(src/frames/zoom_into_frame.cpp PROPERTIES COMPILE_OPTIONS "-O3")
target_link_libraries(kavro_render_frames
  PUBLIC kavro_render kavro_media kavro_core tl::expected fmt::fmt Threads::Threads
  PRIVATE kavro_render_gpu kavro_text kavro_warnings)

if(KAVRO_TESTS)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(RENDER_FRAMES_TEST_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
  file(GLOB KAVRO_RENDER_FRAMES_TESTS CONFIGURE_DEPENDS tests/frames/*.cpp)
  # Media for the tests is made with the ffmpeg tool through kavro-media's test support; text is drawn with the
  # DejaVu font book of kavro-text's.
  add_executable(kavro_render_frames_tests ${KAVRO_RENDER_FRAMES_TESTS}
    ${PROJECT_SOURCE_DIR}/kavro-media/tests/support/media.cpp)
  target_include_directories(kavro_render_frames_tests PRIVATE tests/frames src ${PROJECT_SOURCE_DIR}/kavro-media/tests
    ${PROJECT_SOURCE_DIR}/kavro-text/tests)
  kavro_test_paths(kavro_render_frames_tests MEDIA_CACHE "${CMAKE_CURRENT_BINARY_DIR}/test-media")
  # The starter library the build writes beside the programs, drawn item by item.
  target_compile_definitions(kavro_render_frames_tests PRIVATE
    STARTER_LIBRARY="${CMAKE_BINARY_DIR}/entry/starter-library")
  add_dependencies(kavro_render_frames_tests kavro_starter_library)
  target_link_libraries(kavro_render_frames_tests PRIVATE kavro_render_frames kavro_text
    PkgConfig::RENDER_FRAMES_TEST_AV kavro_warnings GTest::gtest GTest::gtest_main)
  # Frames drawn on the GPU load the Vulkan driver, which is unloaded before the leak check runs.
  kavro_test_suites(kavro_render_frames_tests
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

if(KAVRO_BENCH AND NOT KAVRO_FUZZ)
  file(GLOB KAVRO_RENDER_FRAMES_BENCH CONFIGURE_DEPENDS bench/frames_*.cpp)
  add_executable(kavro_render_frames_bench ${KAVRO_RENDER_FRAMES_BENCH})
  # Overlays are painted with the DejaVu font book of kavro-text's tests.
  # The zoom benchmark chooses the width of the scaling loops (src/frames/zoom_lanes.h).
  target_include_directories(kavro_render_frames_bench PRIVATE ${PROJECT_SOURCE_DIR}/kavro-text/tests src)
  target_link_libraries(kavro_render_frames_bench PRIVATE kavro_render_frames kavro_text kavro_warnings
    benchmark::benchmark benchmark::benchmark_main)
endif()
