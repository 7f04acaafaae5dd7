/*
 * Checks the text shown for each update state. A status snapshot is filled in by hand, turned into
 * one line by update_line and compared with the whole sentence, so any change of wording,
 * punctuation or precedence shows up here. Nothing is downloaded and no state carries over between
 * cases. A last test pins the short debug text of fetch errors, which the feed tests also compare
 * against.
 */
#include "kavro_net/update/status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace update = kavro_net::update;
using update::ErrorKind;
using update::UpdateState;
using update::UpdateStatus;

// Both versions are set in every snapshot, so a sentence that names the wrong one of them is
// caught.
UpdateStatus with(UpdateState state) {
    UpdateStatus s;
    s.version = "1.2.0";
    s.new_version = "1.3.0";
    s.state = state;
    return s;
}

TEST(UpdateLine, OneSentencePerState) {
    auto downloading = with(UpdateState::Downloading);
    // Sizes are shown in units of 1024 * 1024 bytes: 5,242,880 becomes 5.0 MB and 10,485,760
    // becomes 10.0 MB.
    downloading.done_bytes = 5'242'880;
    downloading.total_bytes = 10'485'760;
    downloading.percent = 50;
    auto unknown_total = downloading;
    // With a total of 0 the part in brackets disappears, but the percentage stays because it is a
    // field of its own and isn't computed from the byte counts.
    unknown_total.total_bytes = 0;
    auto no_percent = with(UpdateState::Downloading);
    auto failed = with(UpdateState::Latest);
    failed.failed_version = "1.3.0";
    auto failed_error = with(UpdateState::Error);
    // A failed version outranks the error kind: the line tells of the return to 1.2.0 and doesn't
    // mention the connection.
    failed_error.failed_version = "1.3.1";
    failed_error.kind = ErrorKind::Offline;
    auto message = with(UpdateState::Error);
    message.message = "The disk is full.";
    auto offline = with(UpdateState::Error);
    offline.kind = ErrorKind::Offline;
    // The Offline kind has a sentence of its own, so this message must not appear. In the case
    // above no kind is set, and the message is shown as it is.
    offline.message = "not shown";
    auto signature = with(UpdateState::Error);
    signature.kind = ErrorKind::Signature;
    auto other = with(UpdateState::Error);
    other.kind = ErrorKind::Other;
    auto no_address = with(UpdateState::Unsupported);
    no_address.no_address = true;
    const struct {
        const char* name;
        UpdateStatus status;
        const char* line;
    } cases[] = {
        {"idle", with(UpdateState::Idle), "Kavro looks for a newer version when it starts and every few hours."},
        {"checking", with(UpdateState::Checking), "Checking for a newer version…"},
        {"available", with(UpdateState::Available), "Kavro 1.3.0 found — getting it…"},
        {"downloading", downloading, "Downloading Kavro 1.3.0 · 50 % (5.0 MB of 10.0 MB)"},
        {"downloading, total 0", unknown_total, "Downloading Kavro 1.3.0 · 50 %"},
        {"downloading, nothing known", no_percent, "Downloading Kavro 1.3.0 · 0 %"},
        {"ready", with(UpdateState::Ready), "Kavro 1.3.0 is ready."},
        {"latest", with(UpdateState::Latest), "Kavro 1.2.0 is the newest version."},
        {"failed version", failed, "Kavro 1.3.0 didn’t start, so Kavro is back on 1.2.0. Check now tries it again."},
        {"failed version over an error", failed_error,
         "Kavro 1.3.1 didn’t start, so Kavro is back on 1.2.0. Check now tries it again."},
        {"error with a message only", message, "The disk is full."},
        {"error with nothing", with(UpdateState::Error), "Couldn’t check for updates."},
        {"offline", offline, "Couldn’t reach the update server. Check the internet connection."},
        {"signature", signature,
         "This update isn’t signed by Kavro, so it wasn’t installed. Kavro stays on this version."},
        {"other", other, "Couldn’t check for updates."},
        {"unsupported", with(UpdateState::Unsupported), "Updates work in the installed app only."},
        {"no address", no_address, "This build has no update address (only release builds update themselves)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(update::update_line(c.status), c.line);
    }
}

TEST(UpdateLine, FetchErrorsGiveTheirDebugText) {
    using update::FetchError;
    EXPECT_EQ(FetchError{FetchError::Kind::Offline}.debug_text(), "Offline");
    // The extra brackets are needed because the comma inside the braces would otherwise split the
    // macro's argument in two.
    EXPECT_EQ((FetchError{FetchError::Kind::Status, 404}).debug_text(), "Status(404)");
    EXPECT_EQ(FetchError{FetchError::Kind::Signature}.debug_text(), "Signature");
}

}  // namespace
