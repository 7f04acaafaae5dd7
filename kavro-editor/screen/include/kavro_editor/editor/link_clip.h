#pragma once
// The clip from a web link: the Link view takes a pasted address, the application's link worker reads the page
// through the guard, and the chosen stretch of its video is cut (downloaded with progress, cancel at any time) and
// handed to the media bin with the page, title and author kept for the credits.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/ui.h"
#include "kavro_net/link.h"
#include "kavro_net/ytdlp.h"

namespace kavro_editor::editor {

namespace tokens {
struct Ed;
}

struct Services;
class EditorState;

namespace link_clip {

/// What a page read hands back: the page's facts, or why it cannot be clipped.
struct Read {
    tl::expected<kavro_net::link::LinkInfo, kavro_net::ytdlp::Skip> page;
    std::optional<std::filesystem::path> still;  ///< the page's first still, kept in the worker's cache
};

/// What a cut hands back: the clip's file and its record, or the sentence why there is none.
struct Fetched {
    std::optional<std::filesystem::path> file;
    kavro_core::json::Object record;
    std::optional<std::string> failure;
};

struct LinkClip {
    std::string address;
    /// The page read last; none before a read or after a failed one.
    std::optional<kavro_net::link::LinkInfo> page;
    std::optional<std::filesystem::path> still;
    std::string from_text;  ///< "From" field, seconds of the page's video
    std::string to_text;    ///< "To" field
    bool reading = false;
    bool working = false;
    /// 0 while the page is read, then the download's share.
    std::shared_ptr<std::atomic<float>> share = std::make_shared<std::atomic<float>>(0.0f);
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::optional<std::string> said;
    std::shared_ptr<kavro_core::work::Channel<Read>> read = std::make_shared<kavro_core::work::Channel<Read>>();
    std::shared_ptr<kavro_core::work::Channel<Fetched>> done = std::make_shared<kavro_core::work::Channel<Fetched>>();
    kavro_core::work::Job job;
};

/// The stretch `from_text`–`to_text` (seconds) of a video `duration` long, both within it and at least half a second
/// apart; none otherwise.
[[nodiscard]] std::optional<std::pair<double, double>> stretch_of(std::string_view from_text, std::string_view to_text,
                                                                  double duration);

/// Draws the Link view in `area` and takes the worker's answer.
void view(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state,
          LinkClip& link);

}  // namespace link_clip
}  // namespace kavro_editor::editor
