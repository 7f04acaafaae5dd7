// Saving the trim window's span as a new clip of the media bin.
#include "kavro_editor/editor/span_save.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>
#include <utility>
#include <variant>

#include "kavro_core/format.h"
#include "kavro_editor/editor/freeze_work.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::span_save {
namespace {

namespace model = kavro_core::model;
namespace trim = kavro_media::trim;

// The visual and keyword of the cut or layer a target names; null visual for anything else.
std::pair<const model::Visual*, std::string_view> visual_of(const Session& s, const details::Target& target) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = s.doc.project.items;
        if (cut->index < items.size() && !model::is_gap(items[cut->index]) && items[cut->index].shot().visual) {
            // The pointer and the keyword both refer into the document and hold only until it is
            // edited.
            return {&*items[cut->index].shot().visual, items[cut->index].shot().keyword};
        }
    } else if (const auto* layer = std::get_if<details::Layer>(&target)) {
        for (const auto& o : s.doc.overlays) {
            // A layer gives no keyword, so its title cannot fall back on one.
            if (o.id == layer->id) return {&o.visual, {}};
        }
    }
    return {nullptr, {}};
}

EditorError said(std::string_view sentence) { return EditorError{std::string(sentence)}; }

}  // namespace

// Checks everything on the session's side and copies what the job needs, so that the job never
// reads the session. In and Out come from the span passed in, which may differ from what the
// document holds.
tl::expected<SaveAsk, EditorError> save_ask(const Session& s, const details::Target& target,
                                            const clip_windows::TrimSpan& span) {
    if (auto why = clip_windows::trim_why(s, target)) return tl::make_unexpected(said(*why));
    const auto [visual, keyword] = visual_of(s, target);
    auto file = clip_windows::trim_file_of(s, target);
    if (visual == nullptr || !file) return tl::make_unexpected(said(SAVE_NO_FILE));
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(span.out_s - span.in_s >= trim::SHORTEST_SECONDS)) {
        return tl::make_unexpected(said(failure_sentence(trim::TrimError::TooShort)));
    }
    SaveAsk ask;
    ask.source = std::move(*file);
    ask.folder = s.doc.folder;
    // A random name gives each save its own file, so saving the same span twice does not write
    // over the first clip.
    ask.relative = std::filesystem::path("media") / (kavro_media::import::random_id() + ".mp4");
    ask.in_s = span.in_s;
    ask.out_s = span.out_s;
    ask.name =
        fmt::format("{} {}–{}", speed_tab::still_title(*visual, keyword),
                    kavro_core::format::format_timecode(span.in_s), kavro_core::format::format_timecode(span.out_s));
    return ask;
}

std::string failure_sentence(trim::TrimError error) {
    switch (error) {
        case trim::TrimError::CannotCopy:
            return "The new clip could not be written into the project.";
        case trim::TrimError::Unreadable:
            return "The clip's file could not be read, so no new clip was made.";
        case trim::TrimError::TooShort:
            return "The new clip would be shorter than half a second: move In and Out further apart.";
        case trim::TrimError::Aborted:
            // Stopping is the user's own doing, so the sentence is empty and poll() says nothing.
            return "";
    }
    return "";
}

// Runs on the job's thread and works from the ask alone: it cuts the file into the project, reads
// it back as a visual and builds the bin entry. The session changes later, in poll().
tl::expected<kavro_media::import::ReadFiles, EditorError> saved_clip(const SaveAsk& ask,
                                                                     const std::atomic<bool>& cancel,
                                                                     std::atomic<float>* progress) {
    const std::filesystem::path out = ask.folder / ask.relative;
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    const auto cut = trim::trim_clip(trim::TrimFile{ask.source}, out, cancel, ask.in_s, ask.out_s, progress);
    if (!cut) return tl::make_unexpected(EditorError{failure_sentence(cut.error())});
    auto read = kavro_media::import::visual_in_project(ask.folder, ask.relative, ask.name);
    if (!read) {
        // The cut file is already in the project but no entry will name it, so it is removed.
        std::filesystem::remove(out, ec);
        return tl::make_unexpected(EditorError{read.error().text});
    }
    auto& [visual, bytes] = *read;
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Written before the visual is moved into files below; afterwards it would be empty. The entry
    // and the visual travel together, one of each.
    kavro_core::json::Object entry = model::write_visual(visual);
    entry["bin"] = kavro_core::json::Object{{"addedAt", now}, {"bytes", bytes}};
    kavro_media::import::ReadFiles files;
    files.visuals.push_back(std::move(visual));
    files.bin_entries.push_back(std::move(entry));
    return files;
}

// Cancelling first keeps the wait short; finish() alone would sit through the whole cut.
Saving::~Saving() {
    cancel();
    finish();
}

// One save at a time: the cancel flag and the progress value are shared with the job, and a second
// job would use the same ones.
bool Saving::start(Session& s, const details::Target& target, const clip_windows::TrimSpan& span) {
    if (busy()) {
        s.say(SAVE_BUSY);
        return false;
    }
    auto ask = save_ask(s, target, span);
    if (!ask) {
        s.say(ask.error().message);
        return false;
    }
    // Cleared before the job starts, or a cancel left from an earlier save would stop this one at
    // once.
    cancel_->store(false);
    progress_->store(0);
    // The job shares ownership of the channel and flags and takes the ask with it, so it needs
    // neither this object nor the session.
    job_ = kavro_core::work::Job(
        [done = done_, cancel = cancel_, progress = progress_, ask = std::move(*ask)]() mutable {
            auto clip = saved_clip(ask, *cancel, progress.get());
            done->send(Done{std::move(ask), std::move(clip)});
        },
        wake);
    return true;
}

// Nothing means no result has arrived, false that the save failed or was stopped, and true that
// the clip was added. Call it on the thread that owns the session, since it changes it.
std::optional<bool> Saving::poll(Session& s) {
    auto done = done_->try_receive();
    if (!done) return std::nullopt;
    // The result is sent as the job's last act, so this join is brief.
    job_.join();
    job_ = {};
    if (!done->clip) {
        if (!done->clip.error().message.empty()) s.say(done->clip.error().message);
        return false;
    }
    s.add_read(std::move(*done->clip), false, 0);
    s.say(fmt::format("Saved \"{}\" as a new clip in the media bin.", done->ask.name));
    return true;
}

}  // namespace kavro_editor::editor::span_save
