/*
 * Checks the application log from the text of a single line up to the process-wide logger.
 * Cleaning and writing are tested first on paths the tests choose, then the start-up path that
 * fixes one log folder for the process, and last the level filter and the system report. The tests
 * work on real files in temporary folders and read them back. Several change KAVRO_LOG or
 * KAVRO_TRACE_START, which the whole process shares, and unset them again so that later checks see
 * the defaults.
 */
#include <gtest/gtest.h>
#include "kavro_os/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor_fixture.h"
#include "kavro_editor/applog.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

using kavro_os::folders::TempFolder;

}  // namespace

TEST(LogClean, OneLineOfAtMostTwoThousandCharacters) {
    // Each line-break character becomes one space of its own, so "\r\n" leaves two spaces between
    // b and c.
    EXPECT_EQ(applog::clean("a\nb\r\nc"), "a b  c");
    EXPECT_EQ(applog::clean(std::string(2500, 'x')), std::string(2000, 'x'));
    // Characters, not bytes: "é" is two bytes.
    std::string accents;
    for (int i = 0; i < 2100; ++i) {
        accents += "\xC3\xA9";
    }
    // 2100 characters are cut to 2000, which take 2000 x 2 = 4000 bytes. A cut counted in bytes
    // would give 2000 here.
    EXPECT_EQ(applog::clean(accents).size(), 4000u);
}

TEST(LogWriteLine, AppendsAndRotatesAboveTwoMebibytes) {
    const TempFolder tmp("kavro-log-rotate");
    const auto dir = tmp / "logs";
    const auto log = dir / "kavro.log";
    applog::write_line(log, "2024-01-02 03:04:05", "first");
    EXPECT_EQ(editor_fixture::read(log), "2024-01-02 03:04:05  first\n") << "the folder is created";

    // Exactly 2 MiB stays; one byte more moves to kavro.1.log first.
    fs::resize_file(log, applog::ROTATE_BYTES);
    // The size is compared before the line is added, so a file of exactly the limit still takes
    // this line and ends 8 bytes above it.
    applog::write_line(log, "t", "kept");
    EXPECT_FALSE(fs::exists(dir / "kavro.1.log"));
    EXPECT_EQ(fs::file_size(log), applog::ROTATE_BYTES + std::string("t  kept\n").size());

    // Those 8 bytes make this write rotate first, which leaves the new line alone in a fresh
    // kavro.log.
    applog::write_line(log, "t", "new generation");
    EXPECT_TRUE(fs::exists(dir / "kavro.1.log"));
    EXPECT_EQ(editor_fixture::read(log), "t  new generation\n");

    // An older generation is replaced.
    fs::resize_file(log, applog::ROTATE_BYTES + 1);
    applog::write_line(log, "t", "third");
    // The size tells the generations apart: the earlier kavro.1.log was 8 bytes over the limit,
    // the one that replaces it is 1 byte over.
    EXPECT_EQ(fs::file_size(dir / "kavro.1.log"), applog::ROTATE_BYTES + 1);
    EXPECT_EQ(editor_fixture::read(log), "t  third\n");
}

TEST(LogWriteLine, UnwritablePlaceIsSilentlyDropped) {
    const TempFolder tmp("kavro-log-unwritable");
    const auto& dir = tmp.path();
    std::ofstream(dir / "logs") << "a file where the folder should be";
    // A regular file holds the name of the parent folder, so the folder can't be created. The call
    // has to return normally, since an exception here would fail the test.
    applog::write_line(dir / "logs" / "kavro.log", "t", "lost");
    EXPECT_FALSE(fs::is_directory(dir / "logs"));
}

// The log path is process-wide and set once, so its whole life is one test. Every later test of the process logs
// into the first folder, so both folders last as long as the process and go with it.
TEST(LogInit, LinesBeforeInitAreDroppedAndTheFirstFolderStays) {
    static const TempFolder first_tmp("kavro-log-init-a");
    static const TempFolder second_tmp("kavro-log-init-b");
    const auto& first = first_tmp.path();
    const auto& second = second_tmp.path();
    applog::line("too early");
    EXPECT_FALSE(fs::exists(first / "logs"));

    applog::init(first);
    // The second call must change nothing: the line below goes to the first folder, and no log
    // file appears in the second.
    applog::init(second);
    applog::line("hello\nthere");
    const std::string text = editor_fixture::read(first / "logs" / "kavro.log");
    // The version of the build, as the About page shows it.
    EXPECT_NE(text.find("  Kavro " KAVRO_VERSION " started \xC2\xB7 Linux "), std::string::npos) << text;
    EXPECT_NE(text.find("  hello there\n"), std::string::npos);
    EXPECT_EQ(text.find("too early"), std::string::npos);
    EXPECT_FALSE(fs::exists(second / "logs" / "kavro.log"));

    // The logger passes records at or above the level of KAVRO_LOG.
    ::unsetenv("KAVRO_LOG");
    applog::set_logger(applog::Level::Trace);
    // With KAVRO_LOG unset the threshold is Warn, so this record is dropped although the logger
    // was set with Trace.
    applog::record(applog::Level::Info, "kavro::test", "quiet");
    applog::record(applog::Level::Warn, "kavro::test", "loud");
    ::setenv("KAVRO_LOG", "debug", 1);
    // The variable was set after the logger was, so this passes only if the level is read again
    // for a record.
    applog::record(applog::Level::Debug, "kavro::test", "now heard");
    ::unsetenv("KAVRO_LOG");
    const std::string after = editor_fixture::read(first / "logs" / "kavro.log");
    EXPECT_EQ(after.find("quiet"), std::string::npos);
    EXPECT_NE(after.find("  WARN kavro::test: loud\n"), std::string::npos);
    EXPECT_NE(after.find("  DEBUG kavro::test: now heard\n"), std::string::npos);

    // Timed start-up steps: on with the variable (also empty), to standard error and the log.
    ::setenv("KAVRO_TRACE_START", "", 1);
    testing::internal::CaptureStderr();
    applog::start_step("step one");
    const std::string err = testing::internal::GetCapturedStderr();
    ::unsetenv("KAVRO_TRACE_START");
    // Only the two ends of the line are compared, because the milliseconds between them differ
    // from run to run.
    EXPECT_TRUE(err.starts_with("kavro: [")) << err;
    EXPECT_TRUE(err.ends_with(" ms] step one\n")) << err;
    EXPECT_NE(editor_fixture::read(first / "logs" / "kavro.log").find(" ms] step one\n"), std::string::npos);

    testing::internal::CaptureStderr();
    // The variable is unset again by now, so the same call prints nothing: the switch is not
    // remembered from the earlier step.
    applog::start_step("silent");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Words other than "info" and "debug" in these cases, even "trace" and the empty string, fall back
// to Warn, the same as an unset variable.
TEST(LogLevel, OnlyExactLowerCaseWordsRaiseIt) {
    const std::pair<const char*, applog::Level> cases[] = {
        {"info", applog::Level::Info},  {"debug", applog::Level::Debug}, {"INFO", applog::Level::Warn},
        {"trace", applog::Level::Warn}, {"", applog::Level::Warn},
    };
    for (const auto& [value, level] : cases) {
        SCOPED_TRACE(value);
        ::setenv("KAVRO_LOG", value, 1);
        EXPECT_EQ(applog::level(), level);
    }
    ::unsetenv("KAVRO_LOG");
    EXPECT_EQ(applog::level(), applog::Level::Warn);
    const applog::Logger logger;
    EXPECT_TRUE(logger.enabled(applog::Level::Error));
    EXPECT_TRUE(logger.enabled(applog::Level::Warn));
    EXPECT_FALSE(logger.enabled(applog::Level::Info));
}

TEST(SystemInfo, NamesTheLogAndTheInterfaceSize) {
    const TempFolder tmp("kavro-sysinfo");
    const auto& data = tmp.path();
    const std::string info = applog::system_info("0.1.0", data, data, 1.25);
    EXPECT_TRUE(info.starts_with("Kavro 0.1.0 (release)\nLinux ")) << info;
    EXPECT_NE(info.find("\nDisk: "), std::string::npos);
    EXPECT_NE(info.find("\nInterface size: 125 %"), std::string::npos);
    // The log's path has to be the last thing in the report, with no line break after it.
    EXPECT_TRUE(info.ends_with("/logs/kavro.log")) << info;
}
