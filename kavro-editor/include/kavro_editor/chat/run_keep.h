#pragma once
// Keeping a made video's stock media in its project: every picture and clip its cuts use is copied into the
// project's "media/stock" folder, so the project still plays when a site removes the file or the computer is
// offline. Runs on the video run's worker thread and on threads it starts; nothing here touches the interface.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_editor/chat/error.h"
#include "kavro_editor/editor/link/work.h"
#include "kavro_net/http.h"
#include "kavro_run/timeline.h"

namespace kavro_editor::chat::run_keep {

/// One file the project needs: its address and the index of the first cut that uses it.
struct Wanted {
    std::string url;
    std::size_t cut = 0;
    bool operator==(const Wanted&) const = default;
};

/// A file that was not kept: the cut index and why ("offline", "gone", "failed", "no-file" or a file error).
struct Failure {
    std::size_t cut = 0;
    std::string reason;
    bool operator==(const Failure&) const = default;
};

struct Kept {
    std::vector<Failure> failures;  ///< by cut index, then reason
    std::size_t kept = 0;           ///< wanted minus failed
    std::size_t wanted = 0;
};

/// Where a keep fetches from.
struct KeepDeps {
    std::shared_ptr<kavro_net::http::Http> transport;
    /// Hosts accepted besides the stock and archive sites' media hosts (sites standing in for them).
    std::vector<std::string> stand_in_hosts;
    /// Fetches the YouTube videos a project uses; none: such videos are not kept.
    std::shared_ptr<kavro_editor::editor::link::work::LinkWork> link{};
};

/// The files the cuts need: each cut's rendered file, then its https "thumbnailUrl"; every address once.
[[nodiscard]] std::vector<Wanted> wanted(std::span<const kavro_run::timeline::Cut> cuts, std::string_view orientation,
                                         std::string_view quality);

/// Whether an address may be fetched at all: a stock or archive site's media file, or a web-video thumbnail.
[[nodiscard]] bool allowed(std::string_view url, const std::vector<std::string>& stand_in_hosts = {});

/// Keeps one file at `target`; the reason when it could not.
[[nodiscard]] std::optional<std::string> keep_one(const std::string& url, const std::filesystem::path& target,
                                                  const KeepDeps& deps, const std::atomic<bool>& stop);

/// One file into memory; when it could not be had, an error of code "offline", "gone" or "failed". The first address is
/// not checked with `allowed`: the caller does that; redirect targets are.
[[nodiscard]] tl::expected<std::string, ChatError> get(const KeepDeps& deps, const std::string& url);

/// Keeps every stock file of the cuts in `project/media/stock` on up to six threads; `progress` (done, total) is
/// called from them. Files not started when `stop` is set are neither kept nor failed.
[[nodiscard]] Kept keep_media(const std::filesystem::path& project, std::span<const kavro_run::timeline::Cut> cuts,
                              std::string_view orientation, std::string_view quality, const KeepDeps& deps,
                              const std::atomic<bool>& stop,
                              const std::function<void(std::size_t done, std::size_t total)>& progress);

/// The cuts whose rendered file is not kept in `project/media/stock` after a keep, in cut order: the player and the
/// export show them black.
[[nodiscard]] std::vector<std::size_t> unkept_cuts(const std::filesystem::path& project,
                                                   std::span<const kavro_run::timeline::Cut> cuts,
                                                   std::string_view orientation, std::string_view quality);

/// The media bin's records of the files the project keeps for its cuts (in `project`'s "media/stock" folder, or
/// its own media), each visual once in cut order, added at `added_ms` (milliseconds since 1970) with its file's
/// size: the Media tab shows what the video is made of, as it shows the files a project was started from.
[[nodiscard]] std::vector<kavro_core::json::Value> bin_entries(const std::filesystem::path& project,
                                                               std::span<const kavro_run::timeline::Cut> cuts,
                                                               std::int64_t added_ms);

}  // namespace kavro_editor::chat::run_keep
