// The updater's published status and its one-line sentence for the screens.
#pragma once

#include "kavro_net/update.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_net::update {

/// The updater's state, in this order.
enum class UpdateState { Idle, Checking, Available, Downloading, Ready, Latest, Error, Unsupported };

/// What went wrong, in this order.
enum class ErrorKind { Offline, Server, Checksum, Signature, Install, Other };

/// The state's word in the update log ("idle", "checking", …).
[[nodiscard]] std::string_view word_of(UpdateState state);
/// The kind's word in the update log ("offline", "server", …).
[[nodiscard]] std::string_view word_of(ErrorKind kind);

/// The status the updater publishes; the front keeps one copy and hands copies to the screens.
struct UpdateStatus {
    std::optional<std::uint64_t> done_bytes{};
    std::optional<std::uint64_t> total_bytes{};
    /// Milliseconds since the Unix epoch of the last finished check.
    std::optional<std::uint64_t> checked_at{};
    /// This running version.
    std::string version{};
    /// Set only when newer than `version`.
    std::optional<std::string> new_version{};
    std::optional<std::string> notes{};
    /// The error's sentence as the updater wrote it; shown only for an error without a kind.
    std::optional<std::string> message{};
    /// Technical detail of an error, for the log only.
    std::optional<std::string> detail{};
    /// `source_of` the feed, for display.
    std::optional<std::string> source{};
    /// The download for the user to fetch by hand when this copy cannot replace itself.
    std::optional<std::string> manual_url{};
    /// Version and notes to show once after an update went in.
    std::optional<std::pair<std::string, std::optional<std::string>>> whats_new{};
    /// A version whose update did not start, so the old version came back.
    std::optional<std::string> failed_version{};
    std::optional<Links> links{};
    /// Download progress 0–100.
    std::optional<std::uint32_t> percent{};
    /// The ready update goes in at quit because work was running.
    bool deferred = false;
    bool keychain_prompt = false;
    std::optional<bool> at_quit{};
    /// This build has no update address (state `Unsupported` only).
    std::optional<bool> no_address{};
    /// The error's kind in state `Error`; absent for an error that carries only `message`.
    std::optional<ErrorKind> kind{};
    UpdateState state = UpdateState::Idle;
    bool operator==(const UpdateStatus&) const = default;
};

/// The status as one sentence ("Kavro 1.3.0 is ready.").
[[nodiscard]] std::string update_line(const UpdateStatus& status);

}  // namespace kavro_net::update
