// Crash reports: built from the facts with private parts removed, kept in one file, offered for 14 days, cleaned
// when read back and worded for the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "kavro_core/crash.h"
#include "kavro_os/folders.h"

namespace fs = std::filesystem;
using namespace kavro_core::crash;
namespace utc = kavro_core::utc;

namespace {

const utc::Time NOW = *utc::parse_rfc3339("2026-03-20T12:00:00.000Z");
const CrashFacts FACTS{"1.4.2", "Linux 6.1 x86_64", "/home/ada", NOW};

struct Kept : ::testing::Test {
    fs::path dir = kavro_os::folders::fresh_temp_dir("kavro-crash");
    CrashStore store{dir / std::string(FILE_NAME), NOW};
    void TearDown() override { fs::remove_all(dir); }
    void write(std::string_view text) { std::ofstream(store.path, std::ios::binary) << text; }
};

}  // namespace

TEST(CrashRecord, PagesKeepOnlyTheirPath) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"app://local/#/editor?x=1", "/editor"}, {"app://local/settings/keys?tab=2#top", "/settings/keys"},
        {"app://local", std::nullopt},           {"editor", std::nullopt},
        {"/templates?sort=new", "/templates"},   {"", std::nullopt},
    };
    for (const auto& [page, kept] : cases) {
        SCOPED_TRACE(page);
        EXPECT_EQ(crash_record(CrashKind::Main, "panic", std::nullopt, page, std::nullopt, FACTS).page, kept);
    }
    EXPECT_FALSE(crash_record(CrashKind::Main, "panic", std::nullopt, std::nullopt, std::nullopt, FACTS).page);
}

TEST(CrashRecord, DetailIsTrimmedWithoutTheHomeFolderAndTextsAreCut) {
    const auto r =
        crash_record(CrashKind::Main, std::string(80, 'r'), 139, "/", "  at /home/ada/a.cpp and /home/ada/b  ", FACTS);
    EXPECT_EQ(r.detail, "at ~/a.cpp and ~/b");
    EXPECT_EQ(r.reason, std::string(60, 'r'));
    EXPECT_EQ(r.at, "2026-03-20T12:00:00.000Z");
    EXPECT_EQ(r.exit_code, 139);
    EXPECT_FALSE(crash_record(CrashKind::Main, "x", std::nullopt, std::nullopt, " \n\t ", FACTS).detail);
    const auto cut = crash_record(CrashKind::Main, "x", std::nullopt, std::nullopt, std::string(1300, 'a'), FACTS);
    EXPECT_EQ(cut.detail->size(), 1200u);
}

TEST(CrashMessage, NamesThePartAndCause) {
    auto r = crash_record(CrashKind::Helper, "stopped", 139, "/editor", "boom", FACTS);
    EXPECT_EQ(crash_message(r),
              "Crash report \u2014 a helper process stopped (stopped, code 139)\nWhen: 2026-03-20T12:00:00.000Z\n"
              "Version: 1.4.2\nSystem: Linux 6.1 x86_64\nPage: /editor\n\nboom");
    r = crash_record(CrashKind::Main, "panic", std::nullopt, std::nullopt, std::string(1200, 'd'), FACTS);
    EXPECT_TRUE(crash_message(r).starts_with("Crash report \u2014 the app stopped (panic)\n"));
    r.detail = std::string(3000, 'd');
    const std::string cut = crash_message(r);
    const auto chars = std::count_if(cut.begin(), cut.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_EQ(chars, 2000) << "characters, not bytes: the dash of the first line is one";
}

TEST_F(Kept, AReportIsOfferedForFourteenDaysAndStaysUntilDropped) {
    const auto r = crash_record(CrashKind::Main, "panic", std::nullopt, "/", "boom", FACTS);
    store.keep_now(r);
    EXPECT_EQ(store.pending(), r);
    EXPECT_EQ(store.pending(), r) << "offered again at every start";
    const std::pair<std::chrono::milliseconds, bool> ages[] = {
        {std::chrono::seconds(1209600), true},
        {std::chrono::seconds(1209600) + std::chrono::milliseconds(1), false},
        {-std::chrono::hours(1), true},
    };
    for (const auto& [age, offered] : ages) {
        SCOPED_TRACE(age.count());
        const CrashStore later{store.path, NOW + age};
        EXPECT_EQ(later.pending().has_value(), offered);
    }
    EXPECT_TRUE(fs::exists(store.path)) << "an old report stays on disk";
    store.drop_report();
    EXPECT_FALSE(store.pending());
    store.drop_report();  // a missing file is fine
}

TEST_F(Kept, DamagedHugeOrStrangeFilesOfferNothing) {
    const std::pair<const char*, std::string> cases[] = {
        {"not json", "{{{"},
        {"unknown kind", R"({"at":"2026-03-20T11:00:00.000Z","kind":"disk","reason":"x","version":"1","system":"s"})"},
        {"missing system", R"({"at":"2026-03-20T11:00:00.000Z","kind":"main","reason":"x","version":"1"})"},
        {"bad time", R"({"at":"yesterday","kind":"main","reason":"x","version":"1","system":"s"})"},
        {"twice",
         R"({"at":"2026-03-20T11:00:00.000Z","kind":"main","kind":"main","reason":"x","version":"1","system":"s"})"},
        {"array", "[]"},
        {"huge", std::string(MAX_FILE_BYTES + 1, ' ')},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        write(text);
        EXPECT_FALSE(store.pending());
        EXPECT_TRUE(fs::exists(store.path));
    }
    fs::remove(store.path);
    fs::create_directory(store.path);
    EXPECT_FALSE(store.pending()) << "a folder in its place";
}

TEST_F(Kept, ReadingCleansWhatWasKept) {
    write(R"({"at":"2026-03-20T13:00:00+01:00","kind":"gpu","reason":")" + std::string(70, 'r') +
          R"(","exitCode":null,"version":")" + std::string(40, 'v') + R"(","system":"s","page":"editor",)" +
          R"("detail":"","extra":1})");
    const auto r = store.pending();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->kind, CrashKind::Gpu);
    EXPECT_EQ(r->reason.size(), 60u);
    EXPECT_EQ(r->version.size(), 32u);
    EXPECT_FALSE(r->exit_code);
    EXPECT_FALSE(r->page) << "a page that is not a path is dropped";
    EXPECT_FALSE(r->detail) << "an empty detail is dropped";
}

TEST(CrashText, KeysInTheirOrderAndAbsentOnesLeftOut) {
    auto r = crash_record(CrashKind::Main, "panic", std::nullopt, std::nullopt, std::nullopt, FACTS);
    EXPECT_EQ(report_text(r), R"({"at":"2026-03-20T12:00:00.000Z","kind":"main","reason":"panic","version":"1.4.2",)"
                              R"("system":"Linux 6.1 x86_64"})");
    r.exit_code = -6;
    r.page = "/a";
    r.detail = "d";
    EXPECT_EQ(clean_report_text(report_text(r)), r);
}

// The open project's mark names the project a run ended in without leaving it; anything else at its name is no mark.
TEST_F(Kept, TheOpenProjectsMarkNamesOnlyAProjectLeftOpen) {
    const OpenMark mark{dir / std::string(OpenMark::FILE_NAME)};
    EXPECT_EQ(mark.left(), std::nullopt) << "no mark: the last run left its project";
    mark.set("trip-a1b2c3");
    EXPECT_EQ(mark.left(), "trip-a1b2c3");
    mark.set("second-1");
    EXPECT_EQ(mark.left(), "second-1") << "the newest project opened";
    mark.clear();
    EXPECT_EQ(mark.left(), std::nullopt);
    for (const std::string& text : {std::string("../up"), std::string(81, 'a'), std::string("Trip"), std::string()}) {
        SCOPED_TRACE(text);
        std::ofstream(mark.path, std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(mark.left(), std::nullopt);
    }
    fs::remove(mark.path);
    fs::create_directory(mark.path);
    EXPECT_EQ(mark.left(), std::nullopt) << "a folder at its name";
}
