// Autosave, saving, version-history steps and reverting to a saved version.
//
// Every write runs as a job of the application through the project's write line, so writes land in the order
// they were asked for and the UI thread only builds the document to write. Results come back through `saved`.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <utility>

#include "kavro_core/fsx.h"
#include "kavro_core/restore_points.h"
#include "kavro_core/restore_voice.h"
#include "kavro_core/utc.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_text/fonts/kept.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
using edit::Saved;
using What = Saved::What;

// How long a failed save waits before it is tried again.
constexpr auto SAVE_RETRY = std::chrono::seconds(5);

void keep_newest(std::vector<edit::Version>& versions, edit::Version v) {
    versions.insert(versions.begin(), std::move(v));
    if (versions.size() > edit::MAX_VERSIONS) {
        versions.resize(edit::MAX_VERSIONS);
    }
}

// "3:07:12 PM": the version's time on the local clock; empty when `at` is not an RFC 3339 time.
std::string local_clock_time(std::string_view at) {
    const auto t = kavro_core::utc::parse_rfc3339(at);
    if (!t) {
        return {};
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*t);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    return fmt::format("{}:{:02}:{:02} {}", hour, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
}

// The document of `project` with the editor's lists `lists`, built on whichever thread calls the result.
std::function<json::Value()> builder_of(std::shared_ptr<kavro_core::model::Project> project, Snapshot lists,
                                        std::filesystem::path folder) {
    return [project = std::move(project), lists = std::move(lists), folder = std::move(folder)]() mutable {
        kavro_core::editor_doc::EditorDoc built;
        built.project = std::move(*project);
        built.project.items = lists.items;
        built.folder = folder;
        built.overlays = lists.overlays;
        built.music = lists.music;
        built.effects = lists.effects;
        built.markers = lists.markers;
        lists = Snapshot{};  // let go of the shared lists before the document is handed back
        return built.data();
    };
}

// The kept keys whose stored lists a document held open reads into its own lists when it is made, and whose
// places the writing fills from those lists.
constexpr std::array<std::string_view, 4> LIST_KEYS{"overlays", "music", "effects", "markers"};

// Whether putting `version` in place of `present` (`restore_points::put_version`) changes anything of it but the
// document's own lists: its options, its script and what its run wrote, its media bin, any kept key. The stored
// copies of the lists among the kept keys are left out: they stay as they were read while the lists are edited.
bool changes_beyond_lists(const kavro_core::model::Project& present, const kavro_core::model::Project& version) {
    kavro_core::model::Project next = present;  // its trees are shared, not copied
    kavro_core::restore_points::put_version(next, version);
    const auto listed = [](std::string_view key) {
        return std::find(LIST_KEYS.begin(), LIST_KEYS.end(), key) != LIST_KEYS.end();
    };
    const json::Object& was = present.extra.get();
    const json::Object& comes = next.extra.get();
    std::size_t kept = 0;
    for (const auto& entry : was) {
        if (listed(entry.key())) continue;
        const json::Value* other = comes.if_contains(entry.key());
        if (other == nullptr || !json::equal(entry.value(), *other)) return true;
        ++kept;
    }
    const auto others =
        std::count_if(comes.begin(), comes.end(), [&](const auto& entry) { return !listed(entry.key()); });
    if (static_cast<std::size_t>(others) != kept) return true;
    next.extra = present.extra;
    return !(next == present);
}

}  // namespace

std::function<json::Value()> SessionCore::document_builder() {
    // The project's lists and kept keys are shared, not copied; the stored lists among the kept keys are replaced
    // by the document's own lists when it is written, in their places.
    return builder_of(std::make_shared<kavro_core::model::Project>(doc.project), snapshot(), doc.folder);
}

void SessionCore::touch() { editing.autosave_at = clock() + std::chrono::seconds(1); }

void SessionCore::touch(std::string_view change) {
    if (change.empty()) return touch();
    // A repeat of the same change (the resolution picked again) is one name, as a merged step is.
    if (editing.pending_steps.empty() || editing.pending_steps.back() != change) {
        editing.pending_steps.emplace_back(change);
    }
    touch();
}

bool SessionCore::autosave() {
    if (!editing.autosave_at || clock() < *editing.autosave_at) {
        return false;
    }
    return save_now();
}

void SessionCore::start_write(What what, std::vector<std::string> names,
                              std::function<Saved(edit::ProjectStore&)> write) {
    const std::uint64_t ticket = saves.line->ticket();
    saves.jobs->run_save(saves.wake,
                         [store = saves.store, line = saves.line, ticket, what, project = id, names = std::move(names),
                          write = std::move(write)]() -> edit::SaveDone {
                             Saved done = line->in_turn(ticket, [&] { return write(*store); });
                             done.project = project;
                             done.what = what;
                             done.names = names;
                             return done;
                         });
}

bool SessionCore::save_now() {
    if (saves.jobs == nullptr || !saves.store) {
        editing.autosave_at.reset();
        return false;
    }
    (void)kavro_text::fonts::kept::sync(doc.folder, saves.own_fonts, doc.overlays, doc.project.extra);
    return save_with(document_builder());
}

bool SessionCore::save_now_and_release() {
    if (saves.jobs == nullptr || !saves.store) {
        editing.autosave_at.reset();
        return false;
    }
    (void)kavro_text::fonts::kept::sync(doc.folder, saves.own_fonts, doc.overlays, doc.project.extra);
    Snapshot lists = snapshot();  // before the project (whose options it reads) moves
    return save_with(
        builder_of(std::make_shared<kavro_core::model::Project>(std::move(doc.project)), std::move(lists), doc.folder));
}

bool SessionCore::save_with(std::function<json::Value()> build) {
    editing.autosave_at.reset();
    std::vector<std::string> names = std::move(editing.pending_steps);
    editing.pending_steps.clear();
    start_write(What::Save, names,
                [project = id, folder = doc.folder, build = std::move(build), names](edit::ProjectStore& store) {
                    const json::Value data = build();
                    Saved out;
                    if (auto done = store.save(project, data); !done) {
                        out.error = done.error().message;
                        return out;
                    }
                    if (!names.empty()) {
                        out.version = store.record(folder, names, data, std::chrono::system_clock::now());
                    }
                    return out;
                });
    return true;
}

void SessionCore::mark_current(std::string version, std::optional<std::string> leaving) {
    if (saves.jobs == nullptr || !saves.store) {
        return;
    }
    start_write(
        What::Current, {},
        [folder = doc.folder, version = std::move(version), leaving = std::move(leaving)](edit::ProjectStore& store) {
            Saved out;
            // The version and the voiceover that played with it go back together, as one step.
            if (leaving) {
                const auto kept = kavro_core::restore_points::kept_voice(folder, *leaving);
                if (kept && !kavro_core::fsx::mark_of(*kept)) {
                    if (auto voice = kavro_core::restore_points::keep_voice(folder, *leaving); !voice) {
                        out.error =
                            fmt::format("The voiceover in place couldn\u2019t be kept, so it stays as it is: {}",
                                        voice.error().text);
                        return out;
                    }
                }
            }
            if (auto voice = kavro_core::restore_points::put_back_voice(folder, version); !voice) {
                out.error =
                    fmt::format("The version\u2019s voiceover couldn\u2019t be put back: {}", voice.error().text);
            } else if (*voice == kavro_core::restore_points::VoiceBack::Without) {
                out.said =
                    "That version\u2019s voiceover isn\u2019t kept on this computer any more, so the video plays "
                    "without it.";
            }
            // The marker only guides the history panel; a failure is ignored.
            (void)store.set_current(folder, version);
            return out;
        });
}

std::optional<std::string> SessionCore::saved(const Saved& result) {
    switch (result.what) {
        case What::Save:
            if (result.error) {
                // The names wait for the next save, before any made since.
                editing.pending_steps.insert(editing.pending_steps.begin(), result.names.begin(), result.names.end());
                // The work stays in memory and the save is tried again after a pause, whether or not another edit
                // comes: what made it fail (a full disk, a folder another program holds) may pass. The same failure
                // is said once, not at every try.
                const bool said_before = editing.save_error == result.error;
                editing.save_error = result.error;
                const Instant retry = clock() + SAVE_RETRY;
                if (!editing.autosave_at || *editing.autosave_at > retry) editing.autosave_at = retry;
                return said_before ? std::nullopt : result.error;
            }
            editing.save_error.reset();
            if (result.version) {
                editing.current_version = result.version->id;
                keep_newest(editing.versions, *result.version);
            }
            return std::nullopt;
        case What::Record:
            // The state a revert left, kept as a version: the revert's way back points at it.
            if (result.version) {
                keep_newest(editing.versions, *result.version);
                for (auto* marks : {&editing.revert_undo, &editing.revert_redo}) {
                    for (auto& mark : *marks) {
                        if (!mark.first && result.reverted_to && mark.second == *result.reverted_to) {
                            mark.first = result.version->id;
                        }
                    }
                }
            }
            return std::nullopt;
        case What::First:
            if (result.version) {
                editing.versions.push_back(*result.version);
                if (!editing.current_version) {
                    editing.current_version = result.version->id;
                }
            }
            return std::nullopt;
        case What::Current:
            // The write put the version's voiceover in place, or took the one there away.
            look_for_voice();
            if (result.error) say(*result.error);
            if (result.said) say(*result.said);
            return std::nullopt;
    }
    return std::nullopt;
}

bool SessionCore::has_voice() const { return kavro_core::model::plays_voiceover(doc.project.kind) && !voice_gone_; }

void SessionCore::look_for_voice() {
    voice_gone_ =
        kavro_core::model::plays_voiceover(doc.project.kind) && !kavro_core::restore_points::voice_in_place(doc.folder);
    if (voice_gone_) editing.pick.voice = false;
}

bool SessionCore::revert_to(std::string_view version_id) {
    if (editing.current_version == version_id && editing.pending_steps.empty()) {
        return false;
    }
    const auto version = std::find_if(editing.versions.begin(), editing.versions.end(),
                                      [&](const edit::Version& v) { return v.id == version_id; });
    if (version == editing.versions.end()) {
        return false;
    }
    if (saves.jobs == nullptr || !saves.store) {
        say("That version can't be read.");
        return false;
    }
    // Reading the version's file, checking it and laying out its lists walks every cut of a large project: a job
    // does it, in line with the writes asked for before, and the step is made when its answer comes.
    const std::uint64_t ticket = saves.line->ticket();
    saves.jobs->run_save(
        saves.wake,
        [store = saves.store, line = saves.line, ticket, project = id, folder = doc.folder, target = version->id,
         label = "Reverted to " + local_clock_time(version->at)]() -> edit::SaveDone {
            return line->in_turn(ticket, [&] {
                edit::VersionRead out{project, target, label, std::nullopt};
                if (auto data = store->read_version(folder, target)) {
                    if (auto valid = kavro_core::validate::validate(std::move(*data))) {
                        out.doc = kavro_core::editor_doc::EditorDoc::make(valid->take_project(), folder);
                    }
                }
                return out;
            });
        });
    return true;
}

void SessionCore::reverted(edit::VersionRead read) {
    if (!read.doc) {
        say("That version can't be read.");
        return;
    }
    const std::string& target_id = read.version;

    // The present state is kept as a version first when changes are pending; its id reaches the revert's way
    // back when that write is done.
    std::optional<std::string> before = editing.current_version;
    if (!editing.pending_steps.empty() && saves.jobs != nullptr) {
        std::vector<std::string> names = std::move(editing.pending_steps);
        editing.pending_steps.clear();
        before.reset();
        start_write(What::Record, names,
                    [folder = doc.folder, build = document_builder(), names, target_id](edit::ProjectStore& store) {
                        Saved out;
                        out.version = store.record(folder, names, build(), std::chrono::system_clock::now());
                        out.reverted_to = target_id;
                        // The voiceover in place is kept with the version that holds the present state.
                        if (out.version) (void)kavro_core::restore_points::keep_voice(folder, out.version->id);
                        return out;
                    });
    }

    // The version's lists are the step; the rest of its document goes in place beside them, and the revert's undo
    // puts back the document it leaves. A version that differs only beyond its lists (its options, say) is a step
    // too, so that what it changes can be undone; one that changes nothing makes none.
    kavro_core::editor_doc::EditorDoc leaving = doc;
    Snapshot target = edit::snapshot_of(*read.doc);
    const edit::Outcome outcome =
        edit({.label = read.label, .even_if_same = changes_beyond_lists(doc.project, read.doc->project)},
             [target = std::move(target)](Snapshot) mutable { return std::move(target); })
            .outcome;
    editing.pending_steps.clear();
    if (outcome == edit::Outcome::Installed) {
        editing.revert_undo.emplace_back(before, target_id);
    }
    if (outcome == edit::Outcome::Installed || outcome == edit::Outcome::Same) {
        put_version(std::move(*read.doc));
        if (outcome == edit::Outcome::Installed) editing.version_undo.push_back(std::move(leaving));
        mark_current(target_id, before);
        editing.current_version = target_id;
    }
}

void SessionCore::put_version(kavro_core::editor_doc::EditorDoc&& version) {
    kavro_core::restore_points::put_version(doc.project, std::move(version.project));
    doc.words = std::move(version.words);
    doc.phrases = std::move(version.phrases);
    doc.spans = std::move(version.spans);
    doc.line_starts = std::move(version.line_starts);
    doc.refresh_windows();
    // The version's length comes with it (a script video's is its voiceover's): the playhead stays within it.
    playhead = within_video(playhead);
    ++editing.edit_count;
}

}  // namespace kavro_editor::editor
