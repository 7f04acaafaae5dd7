// The editor's media cache: two thumbnail stores (pictures by source text, small video frames by frame key), one
// peaks worker fed by a channel of requests, and the GUI textures made from what they loaded.
#include "kavro_editor/editor/media.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <mutex>
#include <set>
#include <variant>

#include "kavro_core/media_files.h"
#include "kavro_core/work/disposer.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/library/web.h"
#include "kavro_export/sound_cache.h"
#include "kavro_media/audio.h"
#include "kavro_media/picture.h"
#include "kavro_media/thumbs.h"

namespace kavro_editor::editor::media {
namespace {

namespace fs = std::filesystem;
using kavro_media::thumbs::ThumbStore;

// Whole milliseconds of a time, rounded to the nearest (negative and non-finite times count as 0).
std::uint64_t whole_ms(double seconds) {
    const double ms = std::round(seconds * 1000);
    return std::isfinite(ms) && ms > 0 ? static_cast<std::uint64_t>(std::min(ms, 1e15)) : 0;
}

struct Job {
    enum class Kind : std::uint8_t { Voice, Music, Clip };
    Kind kind = Kind::Voice;
    std::string key;  // the track address or the clip peak key
    fs::path path;
    double start = 0;
    double end = 0;
};

}  // namespace

// What the peaks worker shares with the cache: its queue, and its results under one mutex.
struct EditorMedia::Shared {
    kavro_core::work::Channel<Job> jobs;  // stopped when the cache goes
    std::mutex mutex;
    std::shared_ptr<const PeakPyramid> voice;
    std::map<std::string, std::shared_ptr<const Peaks>, std::less<>> music;
    std::map<std::string, std::shared_ptr<const Peaks>, std::less<>> clips;
    std::function<void()> repaint;
    fs::path folder;  // the project folder that relative thumbnail sources are read from
    std::shared_ptr<const library::web::WebPictures> web;  // the downloader of web thumbnails; none: no web pictures

    void send(Job job) { jobs.send(std::move(job)); }
};

namespace {

// Sound at `rate` over the whole file or one span; none when it cannot be decoded or has no sound.
std::optional<kavro_media::audio::Sound> sound_of(const fs::path& path, std::optional<kavro_media::audio::Span> span,
                                                  std::uint32_t rate) {
    auto sound = kavro_media::audio::decode_sound_track(path, span, rate, std::nullopt);
    if (!sound || !*sound) {
        return std::nullopt;
    }
    return std::move(**sound);
}

// The part of a clip's footage from `start` to `end` that its file has sound for. A cut may run on past its footage
// (a stored time, a still at its end): the waveform's samples end with the file's, as what they show does, rather
// than growing with the cut's length (a cut of 10 hours over a clip of 2 s took 1.2 GB of silence). The length is the
// one the premix ends its sound at; a file whose sound can't be measured is read for an hour at most.
kavro_media::audio::Span clip_span(const fs::path& path, double start, double end) {
    constexpr double UNMEASURED = 3600;
    const double heard = kavro_export::sound::sound_seconds(path).value_or(start + UNMEASURED);
    return {start, std::max(start, std::min(end, heard))};
}

void run_peaks(const std::shared_ptr<EditorMedia::Shared>& shared) {
    constexpr double BUCKET = 0.005;
    while (auto next = shared->jobs.receive()) {
        const Job job = std::move(*next);
        switch (job.kind) {
            case Job::Kind::Voice: {
                // Read block by block: an hour of voice costs its peaks, not its samples.
                constexpr std::uint32_t VOICE_RATE = 24000;
                constexpr std::uint64_t PER_BUCKET = 128;
                auto finest =
                    kavro_media::audio::file_peaks(job.path, VOICE_RATE, static_cast<double>(PER_BUCKET) / VOICE_RATE);
                if (finest && *finest) {
                    auto pyramid = std::make_shared<const PeakPyramid>(
                        PeakPyramid::from_finest(std::move(**finest), VOICE_RATE, PER_BUCKET));
                    const std::lock_guard lock(shared->mutex);
                    shared->voice = std::move(pyramid);
                }
                break;
            }
            case Job::Kind::Music:
            case Job::Kind::Clip: {
                std::optional<kavro_media::audio::Span> span;
                if (job.kind == Job::Kind::Clip) {
                    span = clip_span(job.path, job.start, job.end);
                }
                std::shared_ptr<const Peaks> peaks;
                if (span && !(span->second > span->first)) {
                    // Wholly past the file's sound: silent, with nothing to decode.
                    peaks = std::make_shared<const Peaks>(kavro_media::peaks::compute_peaks({}, 8000, BUCKET));
                } else if (!span) {
                    // A whole song is read block by block: hours of it cost their peaks, not their samples.
                    if (auto whole = kavro_media::audio::file_peaks(job.path, 8000, BUCKET); whole && *whole) {
                        peaks = std::make_shared<const Peaks>(std::move(**whole));
                    }
                } else if (auto sound = sound_of(job.path, span, 8000)) {
                    peaks = std::make_shared<const Peaks>(
                        kavro_media::peaks::compute_peaks(sound->channels, sound->rate, BUCKET));
                }
                const std::lock_guard lock(shared->mutex);
                // A sound that cannot be decoded is stored as nothing, so it is not asked for again.
                (job.kind == Job::Kind::Music ? shared->music : shared->clips)[job.key] = std::move(peaks);
                break;
            }
        }
        if (shared->repaint) {
            shared->repaint();
        }
    }
}

// The thumbnail of a source text at 88 points high; a web address through the program's web pictures (none without
// them).
std::optional<kavro_media::picture::Picture> load_source(const fs::path& folder, const library::web::WebPictures* web,
                                                         const std::string& source) {
    const auto file = thumb_file_of(folder, source);
    if (!file) {
        return std::nullopt;
    }
    if (const auto* path = std::get_if<fs::path>(&*file)) {
        return kavro_media::picture::load_thumb(kavro_media::picture::LocalFile{*path}, 88);
    }
    const auto& text = std::get<std::string>(*file);
    if (text.starts_with("data:")) {
        return kavro_media::picture::load_thumb(kavro_media::picture::DataUrl{text}, 88);
    }
    if (web != nullptr) {
        if (const auto local = web->file(text)) {
            return kavro_media::picture::load_thumb(kavro_media::picture::LocalFile{*local}, 88);
        }
    }
    return std::nullopt;
}

}  // namespace

Found files_of(const kavro_core::editor_doc::EditorDoc& doc) {
    Found found;
    Files& video = found.video;
    Files& music = found.music;

    // Many cuts show the same file: each distinct path is looked up (a `stat` each) once. The keys view the
    // document's own texts, which outlive this call.
    std::map<std::pair<std::string_view, std::string_view>, std::optional<fs::path>> looked_up;
    const auto add_video = [&](const kavro_core::model::Visual& visual) {
        if (visual.kind != "video") {
            return;
        }
        found.looked.emplace(visual.id);
        const std::pair<std::string_view, std::string_view> key{kavro_core::model::local_path(visual).value_or(""),
                                                                kavro_core::model::linked_path(visual).value_or("")};
        auto [at, fresh] = looked_up.try_emplace(key);
        if (fresh) {
            at->second = kavro_core::media_files::local_file(doc.folder, visual);
        }
        if (at->second) {
            video[visual.id] = *at->second;
        }
    };
    for (const auto& cut : doc.project.items) {
        if (cut.shot().visual) {
            add_video(*cut.shot().visual);
        }
    }
    for (const auto& overlay : doc.overlays) {
        add_video(overlay.visual);
    }
    std::set<std::string_view> tried;
    for (const auto& clip : doc.music) {
        if (clip.track.source != "file" || !tried.insert(clip.track.url).second) {
            continue;  // only files are looked up, and the same address names the same file
        }
        if (auto file = kavro_core::media_files::music_file(doc.folder, clip.track.source, clip.track.url)) {
            music[clip.track.url] = std::move(*file);
        }
        found.looked.emplace(clip.track.url);
    }
    return found;
}

std::string clip_peak_key(std::string_view media_id, double start, double end) {
    return fmt::format("{}|{}|{}", media_id, whole_ms(start), whole_ms(end));
}

std::optional<std::variant<std::string, std::filesystem::path>> thumb_file_of(const std::filesystem::path& folder,
                                                                              std::string_view source) {
    if (source.empty()) {
        return std::nullopt;
    }
    // A web address or a web still: its kept copy in the project, else the address (a still never is fetched).
    if (source.starts_with("data:") || source.starts_with("https://") || source.starts_with("http://") ||
        source.starts_with("kavro-media://")) {
        const auto found = kavro_core::media_files::thumb_source_of(folder, source);
        if (!found) return std::nullopt;
        if (found->kind == kavro_core::media_files::ThumbSource::Kind::File) return found->file;
        return found->text;
    }
    const fs::path path(source);
    if (path.is_absolute()) {
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            return path;
        }
        return std::nullopt;
    }
    if (auto inside = kavro_core::media_files::inside_file(folder, source)) {
        return std::move(*inside);
    }
    return std::nullopt;
}

EditorMedia::EditorMedia() = default;

EditorMedia::~EditorMedia() {
    if (shared_) {
        shared_->jobs.stop();
        // A decode under way is not waited for: the worker ends after it, joined on a job of its own.
        static kavro_core::work::Disposer<kavro_core::work::Job> ending;
        ending.take(std::move(peaks_));
    }
    if (window_ != nullptr) {
        for (const auto& [key, tex] : thumb_tex_) {
            window_->free_texture(tex.id);
        }
        for (const auto& [key, tex] : frame_tex_) {
            window_->free_texture(tex.id);
        }
    }
}

void EditorMedia::open(const SessionCore& session, std::function<void()> repaint) {
    const auto& doc = session.doc;
    kind_ = doc.project.kind;
    if (files_for_ != doc.folder) {
        refresh(doc);
    }
    start();
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->repaint = std::move(repaint);
    }
    reread_voice(session);
}

void EditorMedia::reread_voice(const SessionCore& session) {
    if (!shared_) {
        return;
    }
    if (session.has_voice()) {
        shared_->send(Job{Job::Kind::Voice, {}, session.doc.folder / "voiceover.wav", 0, 0});
    } else {
        const std::lock_guard lock(shared_->mutex);
        shared_->voice.reset();
    }
}

void EditorMedia::start() {
    if (shared_) {
        return;
    }
    shared_ = std::make_shared<Shared>();
    shared_->folder = folder_;
    shared_->web = web_;
    // The stores' ready calls go through the shared repaint, which `open` may set after the stores started.
    auto ready = [weak = std::weak_ptr<Shared>(shared_)] {
        if (const auto shared = weak.lock()) {
            std::function<void()> repaint;
            {
                const std::lock_guard lock(shared->mutex);
                repaint = shared->repaint;
            }
            if (repaint) {
                repaint();
            }
        }
    };
    thumbs_ = std::make_unique<ThumbStore>(
        [weak =
             std::weak_ptr<Shared>(shared_)](const std::string& key) -> std::optional<kavro_media::picture::Picture> {
            const auto shared = weak.lock();
            if (!shared) {
                return std::nullopt;
            }
            fs::path folder;
            std::shared_ptr<const library::web::WebPictures> web;
            {
                const std::lock_guard lock(shared->mutex);
                folder = shared->folder;
                web = shared->web;
            }
            return load_source(folder, web.get(), key);
        },
        ready, kavro_media::thumbs::ThumbOptions{.capacity = 700, .workers = 6, .retry_ms = 30'000});
    frames_ = std::make_unique<ThumbStore>(kavro_media::thumbs::frame_loader(264, 88), ready,
                                           kavro_media::thumbs::ThumbOptions{
                                               .capacity = 400,
                                               .workers = 3,
                                               .retry_ms = 30'000,
                                           });
    peaks_ = kavro_core::work::Job([shared = shared_] { run_peaks(shared); });
}

void EditorMedia::set_web(std::shared_ptr<const library::web::WebPictures> web) {
    web_ = std::move(web);
    if (!shared_) return;  // `start` hands it over
    const std::lock_guard lock(shared_->mutex);
    shared_->web = web_;
}

void EditorMedia::refresh(const kavro_core::editor_doc::EditorDoc& doc) { take_files(doc.folder, files_of(doc)); }

void EditorMedia::take_files(const std::filesystem::path& folder, Found files) {
    folder_ = folder;
    if (shared_) {
        const std::lock_guard lock(shared_->mutex);
        shared_->folder = folder_;
    }
    video_files_ = std::move(files.video);
    music_files_ = std::move(files.music);
    looked_at_ = std::move(files.looked);
    files_for_ = folder_;
}

void EditorMedia::add_visual(const kavro_core::model::Visual& visual) {
    if (visual.kind != "video") {
        return;
    }
    looked_at_.insert(visual.id);
    if (auto file = kavro_core::media_files::local_file(folder_, visual)) {
        video_files_[visual.id] = std::move(*file);
    }
}

void EditorMedia::learn(const kavro_core::editor_doc::EditorDoc& doc) {
    if (doc.folder != folder_) {
        return;  // the maps are for another project until `take_files`
    }
    const auto video = [&](const kavro_core::model::Visual& visual) {
        if (visual.kind != "video" || looked_at_.contains(visual.id)) {
            return;
        }
        looked_at_.insert(visual.id);
        if (auto file = kavro_core::media_files::local_file(folder_, visual)) {
            video_files_[visual.id] = std::move(*file);
        }
    };
    for (const auto& cut : doc.project.items) {
        if (cut.shot().visual) {
            video(*cut.shot().visual);
        }
    }
    for (const auto& overlay : doc.overlays) {
        video(overlay.visual);
    }
    for (const auto& clip : doc.music) {
        const std::string& url = clip.track.url;
        if (clip.track.source != "file" || looked_at_.contains(url)) {
            continue;
        }
        looked_at_.insert(url);
        if (auto file = kavro_core::media_files::music_file(folder_, clip.track.source, url)) {
            music_files_[url] = std::move(*file);
            asked_.erase(fmt::format("m:{}", url));  // asked before its file was known: ask again
        }
    }
}

std::shared_ptr<const PeakPyramid> EditorMedia::voice() const {
    if (!shared_) {
        return nullptr;
    }
    const std::lock_guard lock(shared_->mutex);
    return shared_->voice;
}

std::optional<ui::Texture> EditorMedia::texture(ui::Gui& gui, ThumbStore& store, const std::string& key,
                                                std::string_view prefix,
                                                std::map<std::string, ui::Texture, std::less<>>& map,
                                                std::size_t limit) {
    if (const auto it = map.find(key); it != map.end()) {
        return it->second;
    }
    // The interface thread never waits for a thumbnail worker: a busy store is looked up again next frame.
    const auto picture = store.get(key, kavro_media::thumbs::Lookup::Try);
    if (!picture || picture->width == 0 || picture->height == 0 ||
        picture->rgba.size() != std::size_t{picture->width} * picture->height * 4) {
        return std::nullopt;
    }
    auto& window = gui.window();
    window_ = &window;
    const kavro_os::window::Image image{static_cast<int>(picture->width), static_cast<int>(picture->height),
                                        picture->rgba};
    const auto id = window.load_texture(fmt::format("{}:{}", prefix, key), image);
    if (!id) {
        return std::nullopt;
    }
    if (map.size() > limit) {
        for (const auto& [k, tex] : map) {
            window.free_texture(tex.id);
        }
        map.clear();
    }
    const ui::Texture tex{*id, image.width, image.height};
    map.emplace(key, tex);
    return tex;
}

std::optional<ui::Texture> EditorMedia::thumb(ui::Gui& gui, std::string_view source) {
    start();
    return texture(gui, *thumbs_, std::string(source), "thumb", thumb_tex_, THUMB_TEXTURES);
}

std::shared_ptr<const kavro_media::picture::Picture> EditorMedia::thumb_pixels(std::string_view source) {
    start();
    return thumbs_->get(source, kavro_media::thumbs::Lookup::Try);
}

std::optional<ui::Color> EditorMedia::colour(std::string_view source) {
    start();
    const auto c = thumbs_->colour(source, kavro_media::thumbs::Lookup::Try);
    if (!c) {
        return std::nullopt;
    }
    return ui::Color{(*c)[0], (*c)[1], (*c)[2], 255};
}

std::optional<ui::Texture> EditorMedia::frame(ui::Gui& gui, std::string_view media_id, double t) {
    start();
    const auto file = video_files_.find(media_id);
    if (file == video_files_.end()) {
        return std::nullopt;
    }
    const std::string key = kavro_media::thumbs::frame_key(file->second, whole_ms(t));
    return texture(gui, *frames_, key, "frame", frame_tex_, FRAME_TEXTURES);
}

std::shared_ptr<const Peaks> EditorMedia::music_peaks(std::string_view address) {
    start();
    {
        const std::lock_guard lock(shared_->mutex);
        if (const auto it = shared_->music.find(address); it != shared_->music.end()) {
            return it->second;
        }
    }
    if (!asked_.insert(fmt::format("m:{}", address)).second) {
        return nullptr;
    }
    if (const auto file = music_files_.find(address); file != music_files_.end()) {
        shared_->send(Job{Job::Kind::Music, std::string(address), file->second, 0, 0});
    }
    return nullptr;
}

std::shared_ptr<const Peaks> EditorMedia::clip_peaks(std::string_view media_id, double start, double end) {
    this->start();
    const std::string key = clip_peak_key(media_id, start, end);
    {
        const std::lock_guard lock(shared_->mutex);
        if (const auto it = shared_->clips.find(key); it != shared_->clips.end()) {
            return it->second;
        }
    }
    if (!asked_.insert("c:" + key).second) {
        return nullptr;
    }
    if (const auto file = video_files_.find(media_id); file != video_files_.end()) {
        shared_->send(Job{Job::Kind::Clip, key, file->second, start, end});
    }
    return nullptr;
}

}  // namespace kavro_editor::editor::media
