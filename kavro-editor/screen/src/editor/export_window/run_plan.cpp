// The plan of an export before it starts: the files it will write, the range and parts it covers, the captions
// it carries, and what stops it (a name too long, a folder it cannot write to).
#include "editor/export_window/run_parts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "kavro_core/utf8.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/os.h"
#include "kavro_os/notify.h"
#include "kavro_text/captions/cues.h"

namespace kavro_editor::editor::export_window {

namespace fs = std::filesystem;
namespace job = kavro_export::job;
namespace settings = kavro_export::settings;
using run_parts::file_name_of;

namespace {

/// The longest export name the window takes, in characters.
constexpr std::size_t MAX_NAME_CHARS = 120;

}  // namespace

// Words only while a run goes on with the window in the background; otherwise nullopt. The cast
// drops the fraction, so a share of 0.999 reads "Exporting 99 %", and 100 appears only once
// `share()` has reached 1.
std::optional<std::string> background_words(const std::optional<ExportWin>& win) {
    if (!win || !win->background || !win->running) {
        return std::nullopt;
    }
    return fmt::format("Exporting {} %", static_cast<int>(win->running->share() * 100));
}

// Gives the export job a document of its own, built from the project and folder and then filled in
// field by field. A field that `make` does not take and that is not assigned here would not reach
// the export.
kavro_core::editor_doc::EditorDoc doc_copy(const Session& state) {
    auto copy = kavro_core::editor_doc::EditorDoc::make(state.doc.project, state.doc.folder);
    copy.overlays = state.doc.overlays;
    copy.music = state.doc.music;
    copy.effects = state.doc.effects;
    copy.markers = state.doc.markers;
    return copy;
}

// Track 0 holds the main captions and is answered by the flag; tracks 1 up to and including
// `language_count` are the further languages. Those without captions are passed over, so a place
// in the returned list is not a track number. `start` stores both values in the window before it
// plans the files.
std::pair<bool, std::vector<std::string>> captions_out(const Session& state) {
    namespace captions = kavro_text::captions;
    const auto& project = state.doc.project;
    std::vector<std::string> languages;
    for (std::size_t n = 1; n <= captions::language_count(project); ++n) {
        if (captions::has_captions(project, n)) {
            languages.push_back(captions::language_code(project, n));
        }
    }
    return {captions::has_captions(project, 0), std::move(languages)};
}

// The selected span wins over the in and out marks, and without a stored span a selection falls
// through to them. The marks count only when in lies strictly before out: 4 and 4, or 6 and 2,
// give nullopt, as does having no limit at all.
std::optional<std::pair<double, double>> range_of(const ExportWin& win, const Session& state) {
    if (win.selection && win.span) {
        return win.span;
    }
    if (win.in_out && state.mark_in && state.mark_out && *state.mark_in < *state.mark_out) {
        return std::make_pair(*state.mark_in, *state.mark_out);
    }
    return std::nullopt;
}

std::vector<Part> parts_of(const ExportSettings& s, bool captions) {
    std::vector<Part> parts;
    if (s.video) parts.push_back(Part::Video);
    if (s.still) parts.push_back(Part::Stills);
    if (s.gif) parts.push_back(Part::Gif);
    if (s.audio) parts.push_back(Part::Sound);
    // Captions go beside a video or a sound: with only a GIF or stills chosen they are no part of
    // the run, whatever their own switch says.
    if (s.captions && captions && (s.video || s.audio)) parts.push_back(Part::Captions);
    return parts;
}

// Reads `win.langs` and `win.main_captions`, so these have to be filled from `captions_out`
// beforehand.
std::vector<std::string> planned_files(const ExportWin& win, std::size_t stills, bool captions) {
    const auto& s = win.settings;
    std::vector<std::pair<std::string, std::string>> languages;
    std::optional<std::string_view> main_format;
    if (captions && s.captions) {
        for (const auto& code : win.langs) {
            languages.emplace_back(code, s.captions_format);
        }
        if (win.main_captions) {
            main_format = s.captions_format;
        }
    }
    std::vector<std::string> still_names;
    for (std::size_t i = 0; i < stills; ++i) {
        still_names.push_back(std::to_string(i));
    }
    // A series lists the files of its first clip only, and a closing line stands for the rest.
    // With the name "Trip" and three spans, the base is "Trip 1" and the last line speaks of "each
    // of the 3 clips".
    const bool several = win.each && win.spans.size() > 1;
    const std::string base = several ? fmt::format("{} 1", win.name) : win.name;
    const auto t =
        settings::targets_with(win.folder, base, s.video ? std::optional<std::string_view>(s.format) : std::nullopt,
                               s.audio ? std::optional<std::string_view>(s.audio_format) : std::nullopt, still_names,
                               main_format, languages, s.gif);
    std::vector<std::string> out;
    for (const auto* one : {&t.video, &t.gif, &t.sound, &t.captions}) {
        if (*one) out.push_back(file_name_of(**one));
    }
    for (const auto& [code, path] : t.languages) {
        out.push_back(file_name_of(path));
    }
    // Stills are told as one line with their count instead of a name each. When they are taken at
    // markers and the document has none, `stills` is 0 and the line is dropped.
    if (s.still && stills >= 1) {
        out.push_back(stills == 1 ? fmt::format("{} \u2014 still frame (PNG)", t.name)
                                  : fmt::format("{} \u2014 {} still frames (PNG)", t.name, stills));
    }
    if (several) {
        out.push_back(fmt::format("\u2026 and the same for each of the {} clips", win.spans.size()));
    }
    return out;
}

// Shortens in steps until the text fits `max` characters: the home folder becomes "~", then the
// middle folders become an ellipsis, then only the tail is kept. With the home /home/me,
// "/home/me/Videos/2024/trip/out" becomes "~/Videos/2024/trip/out" (22 characters); a `max` of 20
// gives "~/Videos/…/trip/out" (19), and a `max` of 10 gives "…/trip/out".
std::string short_path(const fs::path& path, std::size_t max) {
    namespace utf8 = kavro_core::utf8;
    std::string text = utf8::lossy(path.string());
    if (const char* home = std::getenv("HOME"); home != nullptr) {
        const std::string_view h(home);
        // `text` has been through `lossy`, so a home path that `lossy` would alter can't be
        // matched against it by bytes, nor its length used for the cut.
        if (!h.empty() && utf8::lossy(h) == h && text.starts_with(h)) {
            text = fmt::format("~{}", text.substr(h.size()));
        }
    }
    if (utf8::count(text) <= max) {
        return text;
    }
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // A path that starts with "/" yields an empty first piece, which puts the leading slash back
    // when the pieces are joined.
    while (true) {
        const auto at = text.find('/', from);
        pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    // With exactly four pieces nothing is left out and the ellipsis only adds length, so that case
    // goes on to the tail cut.
    if (pieces.size() > 3) {
        const std::size_t n = pieces.size();
        std::string joined = fmt::format("{}/{}/\u2026/{}/{}", pieces[0], pieces[1], pieces[n - 2], pieces[n - 1]);
        if (utf8::count(joined) <= max) {
            return joined;
        }
    }
    // One character is set aside for the ellipsis; the test keeps a `max` of 0 from wrapping
    // round.
    const std::size_t keep = max > 0 ? max - 1 : 0;
    return fmt::format("\u2026{}", utf8::last(text, keep));
}

namespace {

using kavro_core::timeline::scene::TrackId;
using kavro_core::timeline::scene::TrackSet;

// The rows of a set in the timeline's order.
std::vector<TrackId> in_order(const TrackSet& rows) {
    std::vector<TrackId> out(rows.begin(), rows.end());
    std::sort(out.begin(), out.end(), [](const TrackId& a, const TrackId& b) {
        // Sorts by kind first, in the order of the enum's values, then by lane. A row without a
        // lane counts as lane 0, so its `lane` is not read.
        return std::make_tuple(a.kind, a.has_lane() ? a.lane : 0) < std::make_tuple(b.kind, b.has_lane() ? b.lane : 0);
    });
    return out;
}

std::string hidden_sentence(const TrackId& row) {
    switch (row.kind) {
        case TrackId::Kind::Captions:
            return "The captions are hidden in the editor, so they are left out.";
        case TrackId::Kind::Main:
            return "The main track is hidden in the editor, so its pictures are left out.";
        default:
            return fmt::format("{} is hidden in the editor, so it is left out.", edit::track_name(row));
    }
}

std::string muted_sentence(const TrackId& row) {
    switch (row.kind) {
        case TrackId::Kind::Main:
            return "The main track\u2019s sound is muted in the editor, so it is left out.";
        case TrackId::Kind::Voice:
            return "The voiceover is muted in the editor, so it is left out.";
        // Muting an overlay takes away its sound alone, so the sentence names the sound and not
        // the whole row.
        case TrackId::Kind::Overlay:
            return fmt::format("{}\u2019s sound is muted in the editor, so it is left out.", edit::track_name(row));
        default:
            return fmt::format("{} is muted in the editor, so it is left out.", edit::track_name(row));
    }
}

std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += out.empty() ? n : fmt::format(", {}", n);
    return out;
}

}  // namespace

// A row both hidden and muted gets a sentence in each group. `start` keeps the result in the run,
// so rows hidden or muted later don't change what is told about that export.
std::vector<std::string> rows_left_out(const Session& session) {
    std::vector<std::string> out;
    for (const auto& row : in_order(session.editing.hidden)) out.push_back(hidden_sentence(row));
    for (const auto& row : in_order(session.editing.muted)) out.push_back(muted_sentence(row));
    return out;
}

std::vector<std::string> left_out(const ExportResult& result, const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    if (!result.missing.empty()) {
        out.push_back(fmt::format("Not on this computer \u2014 black in the video: {}", listed(result.missing)));
    }
    if (!result.unheard.empty()) {
        out.push_back(fmt::format("Not on this computer \u2014 left out of the sound: {}", listed(result.unheard)));
    }
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// For a run still going: the worker's callback appends to these lists under the same lock, so they
// are copied while it is held and put into sentences after it is released.
std::vector<std::string> left_out(const Running& run) {
    ExportResult gone;
    {
        const std::lock_guard lock(run.cells->progress_lock);
        gone.missing = run.cells->gone.missing;
        gone.unheard = run.cells->gone.unheard;
    }
    return left_out(gone, run.rows_left_out);
}

// Returns the first problem found, which `start` shows as a failed result without starting a
// worker; nullopt lets the export go on.
std::optional<std::string> target_problem(const ExportWin& win) {
    if (win.name.find('/') != std::string::npos || win.name.find('\\') != std::string::npos) {
        return "A file name can\u2019t hold \u201c/\u201d or \u201c\\\u201d: choose another name.";
    }
    // Counted in characters, not bytes, so accented letters don't use up the limit faster; exactly
    // 120 still passes.
    if (kavro_core::utf8::count(win.name) > MAX_NAME_CHARS) {
        return fmt::format("That name is too long: use at most {} characters.", MAX_NAME_CHARS);
    }
    // With an error code the file system checks answer false on failure instead of throwing.
    std::error_code ec;
    if (!fs::is_directory(win.folder, ec)) {
        // The default folder inside the project is made on the first export; a chosen folder that has gone away
        // (an unplugged disk, a deleted folder) is not made again somewhere it was not.
        const bool makeable = win.folder.has_parent_path() && fs::is_directory(win.folder.parent_path(), ec) &&
                              !fs::exists(win.folder, ec);
        if (!makeable) {
            return fmt::format("The folder \u201c{}\u201d isn\u2019t there any more: choose another folder.",
                               short_path(win.folder, 60));
        }
    }
    // Said before anything starts, in the words the export itself would end with.
    return kavro_export::job::folder_refusal(win.folder);
}
}  // namespace kavro_editor::editor::export_window
