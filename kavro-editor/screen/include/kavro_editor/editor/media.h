#pragma once
// The editor's media cache: thumbnails of pictures and clips, small video frames for filmstrips, average colours
// and waveform peaks, so that the timeline, the bin and the panels paint without ever decoding on the UI thread.
// Every question is answered at once from memory, or with nothing while the answer is being made by the cache's
// own workers (two thumbnail stores and one peaks thread), which ask for a repaint when they have it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>

#include "kavro_core/editor_doc.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/ui.h"
#include "kavro_media/peaks.h"

namespace kavro_media::thumbs {
class ThumbStore;
}
namespace kavro_media::picture {
struct Picture;
}

namespace kavro_editor::library::web {
class WebPictures;
}

namespace kavro_editor::editor {
class SessionCore;
}

namespace kavro_editor::editor::media {

using kavro_media::peaks::PeakPyramid;
using kavro_media::peaks::Peaks;

/// Local files by key: media id → video file, or music track address → music file.
using Files = std::map<std::string, std::filesystem::path, std::less<>>;

/// Texts by hash, looked up by any string view.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
/// Video ids and music addresses looked up, with a file or without. The cache reads one entry per clip after every
/// edit, so it is a hash table (a tree of 70,000 ids took 10 ms a pass over a large project).
using Looked = std::unordered_set<std::string, TextHash, std::equal_to<>>;

/// What `files_of` found of a project's media.
struct Found {
    Files video;  ///< video files by media id
    Files music;  ///< music files by track address
    /// Every video id and music address it looked up: the cache looks none of them up again until its maps are made
    /// again (a large project's missing files would each cost a look on the UI thread).
    Looked looked;
};

/// The local files of the project's video visuals (cuts, then overlays; a later use of an id wins) and of its
/// music tracks.
[[nodiscard]] Found files_of(const kavro_core::editor_doc::EditorDoc& doc);

/// The peak key of a range of a clip: "id|start ms|end ms", each rounded to whole milliseconds.
[[nodiscard]] std::string clip_peak_key(std::string_view media_id, double start, double end);

/// What a thumbnail source text names, relative to the project folder: a "data:" address, the project's kept copy of
/// a web address or web still (`media_files::thumb_source_of`), else the http(s) address, or a regular file
/// (relative inside the folder, or absolute); none for anything else.
[[nodiscard]] std::optional<std::variant<std::string, std::filesystem::path>> thumb_file_of(
    const std::filesystem::path& folder, std::string_view source);

/// Texture maps are emptied whole before they would pass these many entries.
inline constexpr std::size_t THUMB_TEXTURES = 700;
inline constexpr std::size_t FRAME_TEXTURES = 400;

class EditorMedia {
  public:
    /// An idle cache: it starts its workers on first use (or on `open`).
    EditorMedia();
    ~EditorMedia();
    EditorMedia(const EditorMedia&) = delete;
    EditorMedia& operator=(const EditorMedia&) = delete;

    /// Starts the workers for the session's document and asks for the voiceover's peaks when it has one
    /// (`SessionCore::has_voice`); the file maps are built from it unless they were for its folder already
    /// (`refresh`, `take_files`). `repaint` is called from the workers when a result arrives.
    void open(const SessionCore& session, std::function<void()> repaint);
    /// Asks for the voiceover's peaks again, after its file was replaced (a revert put back the one a version
    /// kept); drops them when the session has none any more (`SessionCore::has_voice`). Needs `open` first.
    void reread_voice(const SessionCore& session);
    /// Rebuilds both file maps from the project (after an edit that may have added media). Looks at a file per
    /// video and music clip: a large project's are looked up off the UI thread (`files_of`) and taken instead.
    void refresh(const kavro_core::editor_doc::EditorDoc& doc);
    /// Takes the file maps `files_of` made for the document in `folder`.
    void take_files(const std::filesystem::path& folder, Found files);
    /// Adds the file of a video visual just placed in the project to the video file map: one file looked at
    /// instead of every clip of the project as `refresh` does.
    void add_visual(const kavro_core::model::Visual& visual);
    /// Adds the files of the document's video visuals and music tracks that the maps do not hold yet (a clip
    /// reversed or a song placed by an edit): only those are looked at, and each only once.
    void learn(const kavro_core::editor_doc::EditorDoc& doc);
    /// The program's downloader of web pictures: thumbnail sources with web addresses are read through it (none:
    /// they give no picture). Kept across `open`.
    void set_web(std::shared_ptr<const library::web::WebPictures> web);
    /// The voiceover's peaks once computed.
    [[nodiscard]] std::shared_ptr<const PeakPyramid> voice() const;

    /// The thumbnail texture of a thumbnail source text (a "data:" address, a file, a web address).
    [[nodiscard]] std::optional<ui::Texture> thumb(ui::Gui& gui, std::string_view source);
    /// The thumbnail's pixels (shared, read-only, so a job may draw from them) when they are in memory; a miss asks
    /// the workers for them.
    [[nodiscard]] std::shared_ptr<const kavro_media::picture::Picture> thumb_pixels(std::string_view source);
    /// The thumbnail's average colour, opaque.
    [[nodiscard]] std::optional<ui::Color> colour(std::string_view source);
    /// The peaks of a whole music file by its track address.
    [[nodiscard]] std::shared_ptr<const Peaks> music_peaks(std::string_view address);
    /// The peaks of the sound of a video from `start` to `end` seconds (media time).
    [[nodiscard]] std::shared_ptr<const Peaks> clip_peaks(std::string_view media_id, double start, double end);
    /// A small frame (at most 264 × 88) of a video visual at `t` seconds of media time.
    [[nodiscard]] std::optional<ui::Texture> frame(ui::Gui& gui, std::string_view media_id, double t);

    /// The texture maps' sizes (for checking their limits).
    [[nodiscard]] std::size_t thumb_textures() const { return thumb_tex_.size(); }
    [[nodiscard]] std::size_t frame_textures() const { return frame_tex_.size(); }

    struct Shared;

  private:
    void start();
    std::optional<ui::Texture> texture(ui::Gui& gui, kavro_media::thumbs::ThumbStore& store, const std::string& key,
                                       std::string_view prefix, std::map<std::string, ui::Texture, std::less<>>& map,
                                       std::size_t limit);

    std::filesystem::path folder_;
    std::optional<std::filesystem::path> files_for_;  // the folder the file maps were made for
    std::optional<kavro_core::model::Kind> kind_;
    std::shared_ptr<const library::web::WebPictures> web_;
    std::shared_ptr<Shared> shared_;  // the peaks worker's side, and the repaint function
    kavro_core::work::Job peaks_;     // the peaks worker, which outlives the cache until a decode under way ends
    std::unique_ptr<kavro_media::thumbs::ThumbStore> thumbs_;
    std::unique_ptr<kavro_media::thumbs::ThumbStore> frames_;
    Files video_files_;
    Files music_files_;
    Looked looked_at_;
    std::map<std::string, ui::Texture, std::less<>> thumb_tex_;
    std::map<std::string, ui::Texture, std::less<>> frame_tex_;
    std::set<std::string, std::less<>> asked_;
    kavro_os::window::Context* window_ = nullptr;  // the window the textures were loaded into
};

}  // namespace kavro_editor::editor::media

namespace kavro_editor::editor {
using media::EditorMedia;
}  // namespace kavro_editor::editor
