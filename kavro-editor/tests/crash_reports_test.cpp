// Crash reports of the application: a crash writes the report into the data folder, and the next start offers it
// in a card until it is sent or dropped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/crash_reports.h"
#include "support/app_on_project.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

struct CrashOffer : support::AppOnProject {
    // The data folder is as an earlier start left it, and the application starts in each test (`restart`) once
    // what its start should find is in place. A crash is made in a forked child, which must be forked before the
    // application's threads exist: one of them (the icon renderer's) may hold a lock at the fork, the sanitizer
    // allocator's among them, and the child, which allocates as its crash handler writes the report, would wait
    // on it for ever, and this process with it.
    void SetUp() override {
        write_fixture_project();
        fs::create_directories(data / "data");
    }
    fs::path report_file() const { return data / "data" / std::string(kavro_core::crash::FILE_NAME); }
    // Starts the application again, as the next start after a crash.
    void restart() {
        app = std::make_unique<app::KavroApp>(app::Folders{data / "data", projects}, window, app::JobMode::Inline);
        drive.app = app.get();
        frame();
    }
    void click(std::string_view label) {
        const auto* n = app->a11y().find_label(label);
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
};

}  // namespace

TEST_F(CrashOffer, ACrashLeavesAReportThatTheNextStartOffersUntilDismissed) {
    const pid_t pid = fork();
    if (pid == 0) {
        crash_reports::install(data / "data");
        crash_reports::set_page("/project");
        std::raise(SIGSEGV);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto kept = crash_reports::store_of(data / "data").pending();
    ASSERT_TRUE(kept.has_value()) << "the crash wrote its report";
    EXPECT_EQ(kept->kind, kavro_core::crash::CrashKind::Main);
    EXPECT_EQ(kept->reason, "panic");
    EXPECT_EQ(kept->page, "/project");
    EXPECT_EQ(kept->version, crash_reports::version());
    ASSERT_TRUE(kept->detail.has_value());
    EXPECT_TRUE(kept->detail->starts_with("signal 11 (segmentation fault)"));

    restart();
    EXPECT_NE(app->a11y().find_label("Kavro closed unexpectedly"), nullptr);
    EXPECT_NE(app->a11y().find_label(kavro_core::crash::crash_message(*kept)), nullptr) << "what is sent, shown";
    restart();
    EXPECT_NE(app->a11y().find_label("Kavro closed unexpectedly"), nullptr) << "offered at every start";
    click("Don\u2019t send");
    frame();
    EXPECT_EQ(app->a11y().find_label("Kavro closed unexpectedly"), nullptr);
    EXPECT_FALSE(fs::exists(report_file()));
}

TEST_F(CrashOffer, WithoutAnAccountTheReportStaysAndADamagedReportIsNotOffered) {
    const auto facts = kavro_core::crash::CrashFacts{"0.1.0", "Linux", std::nullopt, std::chrono::system_clock::now()};
    const auto report =
        kavro_core::crash::crash_record(kavro_core::crash::CrashKind::Main, "panic", std::nullopt, "/", "boom", facts);
    crash_reports::store_of(data / "data").keep_now(report);
    restart();
    click("Send report");
    frame();
    EXPECT_NE(app->a11y().find_label("Sign in to send it"), nullptr) << "the local account sends nothing";
    EXPECT_TRUE(app->crash_ui.report.has_value());
    EXPECT_TRUE(fs::exists(report_file())) << "the report is kept";

    std::ofstream(report_file()) << R"({"at":"garbage","kind":"main"})";
    restart();
    EXPECT_EQ(app->a11y().find_label("Kavro closed unexpectedly"), nullptr);
    EXPECT_TRUE(std::holds_alternative<app::page::Home>(app->page())) << "the home page draws as ever";
}
