// The test binary's entry: windows open on SDL's offscreen driver with no sound device, here and in every
// program the tests start.
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define KAVRO_TESTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVRO_TESTS_ASAN 1
#endif
#endif

#ifdef KAVRO_TESTS_ASAN
// The GL driver is loaded with dlopen and unloaded before the leak check runs, so its start-up
// allocations show as leaks of an unknown module that no suppression can name: leak checking is off for
// the window tests and the programs they start (address and undefined-behaviour checks stay on).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef KAVRO_TESTS_ASAN
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
