/*
 * Puts a script named `zenity` first on PATH and asks dialogs through it, with and without a pump
 * that draws frames meanwhile. The pump and PATH are shared by the whole process, so each test has
 * to leave both as they were: `StandIn` does so in its destructor, and the test without one clears
 * the pump itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kavro_os/dialog_pump.h"
#include "kavro_os/dialogs.h"
#include "kavro_os/temp_folder.h"

namespace fs = std::filesystem;
using namespace kavro_os;

namespace {

// A stand-in zenity on PATH that answers only once the file `go` appears, so that the test decides when the
// dialog closes; what it was asked is written to `asked`.
class StandIn {
  public:
    StandIn() {
        const fs::path tool = dir_ / "zenity";
        std::ofstream(tool) << "#!/bin/sh\n"
                            << "echo \"$@\" >> '" << (dir_ / "asked").string() << "'\n"
                            << "while [ ! -e '" << go().string() << "' ]; do sleep 0.01; done\n"
                            << "echo '/picked/a clip.mp4'\n";
        ::chmod(tool.c_str(), 0700);
        const char* path = std::getenv("PATH");
        // Copied into a string, since the pointer from `getenv` may no longer hold after `setenv`
        // changes the variable.
        old_path_ = path != nullptr ? path : "";
        ::setenv("PATH", (dir_.path().string() + ":" + old_path_).c_str(), 1);
    }
    ~StandIn() {
        ::setenv("PATH", old_path_.c_str(), 1);
        dialogs::set_pump({});
    }
    // A copy would put PATH back and clear the pump a second time, while the other object is still
    // in use.
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    [[nodiscard]] fs::path go() const { return dir_ / "go"; }
    // The script adds one line per start, so lines count dialogs shown. Before the first start
    // there is no file, and the count is 0.
    [[nodiscard]] int times_asked() const {
        std::ifstream in(dir_ / "asked");
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }

  private:
    folders::TempFolder dir_{"kavro-dialog-pump"};
    std::string old_path_;
};

}  // namespace

TEST(DialogPump, FramesAreDrawnWhileTheDialogIsOpenAndTheAnswerComesBack) {
    StandIn stand_in;
    auto native = dialogs::system();
    ASSERT_TRUE(native->available());
    int frames = 0;
    std::vector<fs::path> nested;
    dialogs::set_pump({[&] {
                           ++frames;
                           // The script can't answer before `go` exists, so the dialog surely
                           // stays open until the third frame.
                           if (frames == 3) {
                               // A second question from inside the pump is refused without showing anything.
                               nested = native->ask({dialogs::Kind::Open, "Another", {}, {}});
                               std::ofstream(stand_in.go()) << "";
                           }
                       },
                       {}});
    const auto picked = native->ask({dialogs::Kind::Open, "Choose a video", {}, {}});
    EXPECT_GE(frames, 3);
    EXPECT_TRUE(nested.empty());
    EXPECT_EQ(stand_in.times_asked(), 1);
    EXPECT_EQ(picked, (std::vector<fs::path>{"/picked/a clip.mp4"}));
    // Once closed, the next dialog may be shown again.
    EXPECT_EQ(native->ask({dialogs::Kind::Open, "Again", {}, {}}), picked);
    // `go` is still there, so the second dialog answers without help; `frames` is past 3, so no
    // nested question is asked.
    EXPECT_EQ(stand_in.times_asked(), 2);
}

TEST(DialogPump, WithoutAPumpTheDialogHoldsTheCallingThread) {
    StandIn stand_in;
    // Created before asking: the call blocks this thread, so nothing could create it later.
    std::ofstream(stand_in.go()) << "";
    auto native = dialogs::system();
    EXPECT_EQ(native->ask({dialogs::Kind::Open, "Choose", {}, {}}), (std::vector<fs::path>{"/picked/a clip.mp4"}));
}

TEST(DialogPump, TheWakeIsCalledWhenTheDialogCloses) {
    std::atomic<int> wakes{0};
    dialogs::set_pump({[] {}, [&] { ++wakes; }});
    EXPECT_TRUE(dialogs::run_modal([] {}));
    EXPECT_EQ(wakes.load(), 1);
    // The wake refers to the local `wakes`, so it must not stay installed after the test returns.
    dialogs::set_pump({});
}
