// The updater's status sentence: one line for every state, with the failed-version notice above all of them.
#include "kavro_net/update/status.h"

#include <fmt/format.h>

namespace kavro_net::update {
namespace {

// Dividing by 1048576 after the cast keeps the fraction: 1572864 bytes read as "1.5 MB", where
// integer division would give 1.
std::string megabytes(std::uint64_t bytes) { return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1048576.0); }

std::string error_line(const UpdateStatus& status) {
    // The status's own message is used only when no kind is set. Once a kind is there, the fixed
    // sentence for it wins and the message is ignored.
    if (!status.kind) return status.message.value_or("Couldn’t check for updates.");
    switch (*status.kind) {
        case ErrorKind::Offline:
            return "Couldn’t reach the update server. Check the internet connection.";
        case ErrorKind::Server:
            return "The update server didn’t answer as expected.";
        case ErrorKind::Checksum:
            return "The download wasn’t the right file (its checksum didn’t match).";
        case ErrorKind::Signature:
            return "This update isn’t signed by Kavro, so it wasn’t installed. Kavro stays on this version.";
        case ErrorKind::Install:
            return "The update couldn’t be put in place.";
        // Leaves the switch for the general sentence below, which also catches a value outside the
        // enumerators.
        case ErrorKind::Other:
            break;
    }
    return "Couldn’t check for updates.";
}

}  // namespace

// The words are string literals, so the returned view stays valid for the whole run. The return
// after the switch is reached only by a value that is no enumerator.
std::string_view word_of(UpdateState state) {
    switch (state) {
        case UpdateState::Idle:
            return "idle";
        case UpdateState::Checking:
            return "checking";
        case UpdateState::Available:
            return "available";
        case UpdateState::Downloading:
            return "downloading";
        case UpdateState::Ready:
            return "ready";
        case UpdateState::Latest:
            return "latest";
        case UpdateState::Error:
            return "error";
        case UpdateState::Unsupported:
            return "unsupported";
    }
    return "idle";
}

std::string_view word_of(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Offline:
            return "offline";
        case ErrorKind::Server:
            return "server";
        case ErrorKind::Checksum:
            return "checksum";
        case ErrorKind::Signature:
            return "signature";
        case ErrorKind::Install:
            return "install";
        case ErrorKind::Other:
            return "other";
    }
    return "other";
}

std::string update_line(const UpdateStatus& status) {
    // Tested before the state, so while this field is set it hides everything else, even a running
    // download or an error.
    if (status.failed_version) {
        return fmt::format("Kavro {} didn’t start, so Kavro is back on {}. Check now tries it again.",
                           *status.failed_version, status.version);
    }
    // A missing new version becomes empty text, so the sentences below can use it without testing
    // the optional again.
    const auto fresh = status.new_version.value_or("");
    switch (status.state) {
        case UpdateState::Idle:
            return "Kavro looks for a newer version when it starts and every few hours.";
        case UpdateState::Checking:
            return "Checking for a newer version…";
        case UpdateState::Available:
            if (status.manual_url) {
                // This copy does not replace itself: the update comes the way Kavro was installed.
                return fmt::format("Kavro {} is out. Update Kavro the way you installed it.", fresh);
            }
            return fmt::format("Kavro {} found — getting it…", fresh);
        case UpdateState::Downloading: {
            const auto percent = status.percent.value_or(0);
            // The sizes are shown only when both are known and the total is not zero; otherwise
            // the percentage stands alone. That percentage comes from the status and is not worked
            // out here. With percent 50, 5242880 bytes done and 10485760 in total, the line ends
            // in "50 % (5.0 MB of 10.0 MB)".
            if (status.done_bytes && status.total_bytes && *status.total_bytes != 0) {
                return fmt::format("Downloading Kavro {} · {} % ({} of {})", fresh, percent,
                                   megabytes(*status.done_bytes), megabytes(*status.total_bytes));
            }
            return fmt::format("Downloading Kavro {} · {} %", fresh, percent);
        }
        case UpdateState::Ready:
            return fmt::format("Kavro {} is ready.", fresh);
        case UpdateState::Latest:
            return fmt::format("Kavro {} is the newest version.", status.version);
        case UpdateState::Error:
            return error_line(status);
        case UpdateState::Unsupported:
            // An absent flag counts as false and gives the sentence about the installed app.
            return status.no_address.value_or(false)
                       ? "This build has no update address (only release builds update themselves)."
                       : "Updates work in the installed app only.";
    }
    // Every enumerator returns inside the switch, so only a value outside them ends up with empty
    // text.
    return {};
}

}  // namespace kavro_net::update
