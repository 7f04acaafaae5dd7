#pragma once
// The clip from a web link: the Link view takes a pasted address, and a worker reads the page with the web-video
// reader through the guard, downloads its video with progress (cancel at any time) and hands the whole file to the
// media bin with the page, title and author kept for the credits.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/ui.h"
#include "kavro_net/ytdlp.h"

namespace kavro_editor::editor {

namespace tokens {
struct Ed;
}

struct Services;
class EditorState;

namespace link_clip {

/// What the link worker hands back: the video's file and its page's facts, or the sentence why there is none.
struct Fetched {
    std::optional<std::filesystem::path> file;
    kavro_net::ytdlp::PageInfo page;
    std::optional<std::string> failure;
};

struct LinkClip {
    std::string address;
    bool working = false;
    /// 0 while the page is read, then the download's share.
    std::shared_ptr<std::atomic<float>> share = std::make_shared<std::atomic<float>>(0.0f);
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::optional<std::string> said;
    std::shared_ptr<kavro_core::work::Channel<Fetched>> done = std::make_shared<kavro_core::work::Channel<Fetched>>();
    kavro_core::work::Job job;
};

/// The longest video taken from a page, in seconds.
inline constexpr double LONGEST_SECONDS = 3600;

/// Draws the Link view in `area` and takes the worker's answer.
void view(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state,
          LinkClip& link);

}  // namespace link_clip
}  // namespace kavro_editor::editor
