// What a recording can reach, read from the services themselves: an X server the test starts, a socket standing in
// for the sound server, device files this user may or may not open.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kavro_capture/access.h"
#include "kavro_os/unix_socket.h"
#include "support/xvfb.h"

namespace access_test {
namespace {

using kavro_capture::Access;
using kavro_capture::Need;
namespace access = kavro_capture::access;

// Points PULSE_SERVER at another sound server for one scope and puts the earlier state back at its
// end, even when a failed ASSERT leaves the test early. The environment belongs to the whole
// process, so a value left behind would reach the tests that run afterwards.
class PulseServerFor {
  public:
    explicit PulseServerFor(const std::string& value) {
        // Copied into a string before setenv() runs, because the pointer from getenv() may no
        // longer hold the old value afterwards.
        if (const char* old = std::getenv("PULSE_SERVER")) old_ = old;
        ::setenv("PULSE_SERVER", value.c_str(), 1);
    }
    // A copy would restore the variable as soon as the first of the two objects died, while the
    // other still counted on its value.
    PulseServerFor(const PulseServerFor&) = delete;
    PulseServerFor& operator=(const PulseServerFor&) = delete;
    ~PulseServerFor() {
        if (old_) {
            ::setenv("PULSE_SERVER", old_->c_str(), 1);
        } else {
            ::unsetenv("PULSE_SERVER");
        }
    }

  private:
    // Empty when the variable wasn't set at all; the destructor then unsets it, since a variable
    // set to "" is not the same as a missing one.
    std::optional<std::string> old_;
};

// The process id keeps test programs running side by side apart. Within one process every call
// gives the same folder, so each test that uses it removes it at the end.
std::filesystem::path temp_folder() {
    auto dir = std::filesystem::temp_directory_path() / ("kavro-access-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(RecordingAccess, TheScreenAndItsKeysAreAllowedWhereTheDisplayOpens) {
    auto x = kavro_capture_testing::Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(access::screen(x->display()), Access::Allowed);
    EXPECT_EQ(access::keys(x->display()), Access::Allowed);
    EXPECT_EQ(access::of(Need::ScreenRecording, x->display(), std::nullopt), Access::Allowed);
    // The same display name is asked about before and after the server ends, so an answer
    // remembered from the first call would fail here.
    x->end();
    EXPECT_EQ(access::screen(x->display()), Access::Denied) << "the display went away";
    EXPECT_EQ(access::screen(""), Access::Denied);
    EXPECT_EQ(access::keys(""), Access::Denied);
    EXPECT_EQ(access::why_not(Need::ScreenRecording, ":1023", std::nullopt),
              "Kavro can't open the X display :1023: check that it is running and that this user may use it.");
    EXPECT_NE(access::why_not(Need::ScreenRecording, "", std::nullopt).find("no X display"), std::string::npos);
}

TEST(RecordingAccess, TheSoundServerIsAllowedWhenItsSocketAnswers) {
    const auto dir = temp_folder();
    const auto path = dir / "native";
    std::filesystem::remove(path);
    {
        const PulseServerFor env("unix:" + path.string());
        EXPECT_EQ(access::microphone(), Access::Denied) << "nothing listens there";
        // Nobody accepts connections or speaks the sound server's protocol here: a listening
        // socket alone has to be enough for Allowed.
        auto listening = kavro_os::unix_socket::listen(path);
        ASSERT_TRUE(listening.has_value());
        EXPECT_EQ(access::microphone(), Access::Allowed);
        EXPECT_EQ(access::of(Need::Microphone, "", std::nullopt), Access::Allowed);
    }
    {
        const PulseServerFor env("tcp:localhost:4713");
        EXPECT_EQ(access::microphone(), Access::Allowed) << "a server over the network is taken as it is";
    }
    EXPECT_NE(access::why_not(Need::Microphone, "", std::nullopt).find("PulseAudio or PipeWire"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(RecordingAccess, ACameraIsAllowedWhenThisUserMayOpenIt) {
    const auto dir = temp_folder();
    const auto mine = dir / "video0";
    const auto closed = dir / "video1";
    std::ofstream(mine).put('x');
    std::ofstream(closed).put('x');
    ::chmod(closed.c_str(), 0);
    EXPECT_EQ(access::camera(mine.string()), Access::Allowed);
    // Root may open a file whatever its mode, so mode 0 gives Denied only for other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(access::camera(closed.string()), Access::Denied);
        EXPECT_EQ(access::why_not(Need::Camera, "", closed.string()),
                  "Kavro may not open " + closed.string() +
                      ": add this user to the \u201cvideo\u201d group and log in again.");
    }
    EXPECT_EQ(access::camera((dir / "video9").string()), Access::NotAsked) << "not plugged in";
    EXPECT_EQ(access::why_not(Need::Camera, "", (dir / "video9").string()),
              (dir / "video9").string() + " isn't there: plug the camera in and check again.");
    EXPECT_EQ(access::of(Need::Camera, "", std::nullopt), Access::Allowed) << "no camera chosen: nothing to open";
    std::filesystem::remove_all(dir);
}

}  // namespace access_test
