#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kavro_os/file_manager.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/fake_file_manager.h"

namespace file_manager_test {

namespace fs = std::filesystem;
namespace fm = kavro_os::file_manager;

namespace {

std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets an environment variable for the life of the value, then puts back what was there.
class EnvFor {
  public:
    EnvFor(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvFor() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    EnvFor(const EnvFor&) = delete;
    EnvFor& operator=(const EnvFor&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A shell script `name` in `dir` that writes its name and arguments to `log` and ends with `code`.
void write_tool(const fs::path& dir, const std::string& name, const fs::path& log, int code) {
    const fs::path file = dir / name;
    std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"" << name << " $*\" >> '" << log.string() << "'\nexit " << code
                        << "\n";
    fs::permissions(file, fs::perms::owner_all);
}

}  // namespace

// The address is safe to put in a D-Bus call and in a comma-separated list; a folder is opened, a file selected in
// its folder; a name starting with "-" reaches no opener as an option.
TEST(FileManager, CommandsForFilesAndFolders) {
    const kavro_os::folders::TempFolder root("kavro-fm-commands");
    const fs::path folder = root.path() / "it's, a [folder]";
    fs::create_directories(folder);
    const fs::path file = folder / "caf\xc3\xa9 log.txt";
    std::ofstream(file) << "x";

    EXPECT_EQ(fm::file_uri("/a b/it's,x/caf\xc3\xa9"), "file:///a%20b/it%27s%2Cx/caf%C3%A9");
    struct Case {
        fs::path path;
        std::string method;
        std::string opened;
    };
    const Case cases[] = {
        {file, "org.freedesktop.FileManager1.ShowItems", folder.string()},
        {folder, "org.freedesktop.FileManager1.ShowFolders", folder.string()},
        {root.path() / "gone" / "x.txt", "org.freedesktop.FileManager1.ShowItems", (root.path() / "gone").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto tried = fm::commands(c.path);
        ASSERT_EQ(tried.size(), 4U);
        EXPECT_EQ(tried[0][0], "gdbus");
        EXPECT_NE(std::find(tried[0].begin(), tried[0].end(), c.method), tried[0].end());
        EXPECT_EQ(tried[0][tried[0].size() - 2], "['" + fm::file_uri(c.path) + "']");
        EXPECT_EQ(tried[1][0], "dbus-send");
        EXPECT_EQ(tried[1][tried[1].size() - 2], "array:string:" + fm::file_uri(c.path));
        EXPECT_EQ(tried[2], (std::vector<std::string>{"xdg-open", c.opened}));
        EXPECT_EQ(tried[3], (std::vector<std::string>{"gio", "open", c.opened}));
    }
    EXPECT_EQ(fm::folder_to_open("-rf/x"), "./-rf");
}

// The file manager's own interface answers first: on a private bus with the stand-in service, a file is shown with
// ShowItems and a folder with ShowFolders, and no opener runs.
TEST(FileManager, AskedOverDBusFirst) {
    const kavro_os::folders::TempFolder root("kavro-fm-dbus");
    const fs::path calls = root.path() / "calls.txt";
    const fs::path openers = root.path() / "openers.txt";
    const fs::path folder = root.path() / "my projects";
    fs::create_directories(folder);
    const fs::path log = folder / "kavro.log";
    std::ofstream(log) << "x";
    const fs::path bin = root.path() / "bin";
    fs::create_directories(bin);
    write_tool(bin, "xdg-open", openers, 0);

    const kavro_test::FakeFileManager service(calls);
    ASSERT_FALSE(service.address().empty()) << "the stand-in file manager did not start";
    const EnvFor bus("DBUS_SESSION_BUS_ADDRESS", service.address());
    const EnvFor path("PATH", bin.string() + ":" + std::string(std::getenv("PATH")));
    EXPECT_EQ(fm::show(log), fm::ShownBy::FileManager);
    EXPECT_EQ(fm::show(folder), fm::ShownBy::FileManager);
    EXPECT_EQ(text_of(calls), "ShowItems " + fm::file_uri(log) + "\nShowFolders " + fm::file_uri(folder) + "\n");
    EXPECT_FALSE(fs::exists(openers)) << text_of(openers);
}

// Without a file manager on the bus the openers are tried in order; when none works, nothing shows it.
TEST(FileManager, OpenersInOrderWhenNoFileManagerAnswers) {
    const kavro_os::folders::TempFolder root("kavro-fm-openers");
    const fs::path folder = root.path() / "shown";
    fs::create_directories(folder);
    const fs::path file = folder / "a.txt";
    std::ofstream(file) << "x";
    struct Case {
        const char* what;
        std::optional<int> xdg_open;  ///< its exit code; none: not installed
        std::optional<int> gio;
        fm::ShownBy shown;
        std::string ran;
    };
    const std::string f = folder.string();
    const Case cases[] = {
        {"xdg-open works", 0, 0, fm::ShownBy::XdgOpen, "xdg-open " + f + "\n"},
        {"xdg-open fails", 4, 0, fm::ShownBy::GioOpen, "xdg-open " + f + "\ngio open " + f + "\n"},
        {"only gio, failing", std::nullopt, 2, fm::ShownBy::None, "gio open " + f + "\n"},
        {"no opener", std::nullopt, std::nullopt, fm::ShownBy::None, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path bin = root.path() / ("bin" + std::to_string(n++));
        fs::create_directories(bin);
        const fs::path ran = bin / "ran.txt";
        // The D-Bus tool is there, but no bus answers it.
        fs::create_symlink("/usr/bin/gdbus", bin / "gdbus");
        if (c.xdg_open) write_tool(bin, "xdg-open", ran, *c.xdg_open);
        if (c.gio) write_tool(bin, "gio", ran, *c.gio);
        const EnvFor bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root.path() / "no-bus").string());
        const EnvFor path("PATH", bin.string());
        EXPECT_EQ(fm::show(file), c.shown);
        EXPECT_EQ(fs::exists(ran) ? text_of(ran) : std::string(), c.ran);
    }
}

// A web address goes to the desktop's openers in order; when none is installed or each fails (as `gio open` does
// with no browser), nothing opened it, and the caller must say so.
TEST(FileManager, WebAddressesGoToTheOpenersInOrder) {
    const kavro_os::folders::TempFolder root("kavro-fm-address");
    const std::string url = "https://updates.kavro.example/files/kavro-0.2.0.deb";
    struct Case {
        const char* what;
        std::string address;
        std::optional<int> xdg_open;  ///< its exit code; none: not installed
        std::optional<int> gio;
        fm::ShownBy opened;
        std::string ran;
    };
    const Case cases[] = {
        {"xdg-open works", url, 0, 0, fm::ShownBy::XdgOpen, "xdg-open " + url + "\n"},
        {"xdg-open fails", url, 3, 0, fm::ShownBy::GioOpen, "xdg-open " + url + "\ngio open " + url + "\n"},
        {"gio without a browser", url, std::nullopt, 2, fm::ShownBy::None, "gio open " + url + "\n"},
        {"no opener", url, std::nullopt, std::nullopt, fm::ShownBy::None, ""},
        {"an option-like text", "-x", 0, 0, fm::ShownBy::XdgOpen, "xdg-open ./-x\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path bin = root.path() / ("bin" + std::to_string(n++));
        fs::create_directories(bin);
        const fs::path ran = bin / "ran.txt";
        if (c.xdg_open) write_tool(bin, "xdg-open", ran, *c.xdg_open);
        if (c.gio) write_tool(bin, "gio", ran, *c.gio);
        const EnvFor path("PATH", bin.string());
        EXPECT_EQ(fm::open_address(c.address), c.opened);
        EXPECT_EQ(fs::exists(ran) ? text_of(ran) : std::string(), c.ran);
    }
}

// A program is waited for up to its bound; one still running then goes on alone and is not waited for.
TEST(RunBounded, ExitCodesAndProgramsStillRunning) {
    namespace p = kavro_os::process;
    EXPECT_EQ(p::run_bounded({"true"}, 5).end, p::Bounded::End::Exited);
    EXPECT_EQ(p::run_bounded({"sh", "-c", "exit 7"}, 5).exit_code, 7);
    EXPECT_EQ(p::run_bounded({"kavro-no-such-program"}, 5).end, p::Bounded::End::NotStarted);
    EXPECT_EQ(p::run_bounded({}, 5).end, p::Bounded::End::NotStarted);
    EXPECT_EQ(p::run_bounded({"sleep", "3"}, 1).end, p::Bounded::End::StillRunning);
}

}  // namespace file_manager_test
