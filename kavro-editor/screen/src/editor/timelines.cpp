// The named timelines of the open project: listing, opening, adding, renaming, pinning and deleting them. Every
// operation starts from the whole project document, so the open timeline's part is read as it stands now.
#include "kavro_editor/editor/timelines.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "kavro_core/utf8.h"
#include "kavro_core/validate.h"

namespace kavro_editor::editor::timelines {
namespace {

namespace core = kavro_core::timelines;
using core::Stored;
using core::TimelineMeta;
using History = kavro_core::edits::history::History<Snapshot>;

// Every timeline in tab order, the open one with its part as the document holds it now. The parts are moved out of
// `project` (the open document's data, made for this operation), which then holds neither.
std::vector<Stored> as_stored(kavro_core::json::Value& project) {
    const auto tabs = core::tabs(project);
    core::StoredList stored = core::take_stored(project);
    std::vector<Stored> out;
    out.reserve(tabs.size());
    for (const auto& tab : tabs) {
        if (tab.is_open) {
            out.push_back(Stored{tab.meta, kavro_core::json::Value(core::take_part(project))});
            continue;
        }
        const auto found = std::find_if(stored.list.begin(), stored.list.end(),
                                        [&](const Stored& s) { return s.meta.id == tab.meta.id; });
        if (found != stored.list.end()) {
            out.push_back(std::move(*found));
        }
    }
    return out;
}

std::optional<std::size_t> index_of(const std::vector<Stored>& list, std::string_view id) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].meta.id == id) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> open_index(const std::vector<Stored>& list, const kavro_core::json::Value& project) {
    return index_of(list, core::open_meta(project).id);
}

// Writes the list with the open timeline taken out at `at`; not an edit: only the two keys change.
void write_list(Session& session, std::vector<Stored> list, std::size_t at) {
    const Stored open = list[at];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    core::put_list(session.doc.project.extra, open.meta, at, std::move(list));
    session.touch();
}

// Makes `meta` the open timeline at tab position `at` among `others` (the timeline being left among them, with its
// part as it stands), installing `entered`: the list is written, the histories and playheads change places, the
// pick is cleared and the view fits the timeline.
void enter(Session& session, const Parts& parts, const TimelineMeta& meta, std::size_t at, std::vector<Stored> others,
           TimelinesUi::Left entered) {
    TimelinesUi& ui = parts.ui;
    std::string left_id = core::default_meta().id;
    for (const auto& tab : list(session)) {
        if (tab.is_open) {
            left_id = tab.meta.id;
        }
    }
    core::put_list(session.doc.project.extra, meta, at, std::move(others));
    if (meta.id != left_id) {
        ui.left_states.insert_or_assign(left_id, TimelinesUi::Left{session.snapshot(), session.doc.project.duration,
                                                                   session.doc.project.options.frame_original});
        auto kept = ui.left_histories.find(meta.id);
        History history = kept != ui.left_histories.end() ? std::move(kept->second)
                                                          : History(kavro_core::edits::history::EDITOR_LIMIT);
        if (kept != ui.left_histories.end()) {
            ui.left_histories.erase(kept);
        }
        std::swap(history, session.editing.history);
        ui.left_histories.insert_or_assign(left_id, std::move(history));
        ui.left_playheads.insert_or_assign(left_id, session.playhead);
        session.editing.merge_key.reset();  // a repeat gesture never folds into the other timeline's step
    }
    session.doc.project.options.frame_original = entered.frame_original;
    session.doc.project.duration = entered.duration;
    session.apply(std::move(entered.snapshot));
    session.editing.pick = {};
    parts.captions_track = 0;
    const auto saved = ui.left_playheads.find(meta.id);
    session.seek(std::min(saved != ui.left_playheads.end() ? saved->second : 0.0, session.length()));
    parts.zoom = 0;
}

// Makes `meta` the open timeline with its stored `part`, at tab position `at` among `others`, in `project` (the
// open document as its data). Only the timeline being opened is checked and read into the editor; the others go
// into the list as they are, their parts moved rather than copied: on a large project each is most of the document.
bool open_with(Session& session, const Parts& parts, kavro_core::json::Value project, const TimelineMeta& meta,
               std::size_t at, std::vector<Stored> others, kavro_core::json::Value part) {
    project = core::with_list(core::with_part(std::move(project), std::move(part)), meta, 0, {});
    auto valid = kavro_core::validate::validate(std::move(project));
    if (!valid) {
        session.say(fmt::format("That timeline can't be opened. {}", valid.error().message));
        return false;
    }
    auto next = kavro_core::editor_doc::EditorDoc::make(valid->take_project(), session.doc.folder);
    enter(session, parts, meta, at, std::move(others),
          TimelinesUi::Left{edit::snapshot_of(next), next.project.duration, next.project.options.frame_original});
    return true;
}

// "{name} copy", "{name} copy 2", … the first no timeline has, kept within the name's 60 characters.
std::string copy_name(const std::string& name, const std::vector<Stored>& list) {
    const auto taken = [&](const std::string& n) {
        return std::any_of(list.begin(), list.end(), [&](const Stored& s) { return s.meta.name == n; });
    };
    for (std::size_t n = 1;; ++n) {
        const std::string tail = n == 1 ? " copy" : fmt::format(" copy {}", n);
        std::string base = name;
        while (!base.empty() && !core::clean_name(base + tail)) {
            base = kavro_core::utf8::first(base, kavro_core::utf8::count(base) - 1);
        }
        if (const auto cleaned = core::clean_name(base + tail); cleaned && !taken(*cleaned)) {
            return *cleaned;
        }
    }
}

}  // namespace

std::vector<core::Tab> list(const Session& session) { return core::tabs(session.doc.project.extra); }

std::size_t count(const Session& session) { return list(session).size(); }

std::optional<std::string> open_name(const Session& session) {
    const auto tabs = list(session);
    if (tabs.size() < 2) {
        return std::nullopt;
    }
    for (const auto& tab : tabs) {
        if (tab.is_open) {
            return tab.meta.name;
        }
    }
    return std::nullopt;
}

bool switch_to(Session& session, const Parts& parts, std::string_view id) {
    const auto tabs = list(session);
    if (std::any_of(tabs.begin(), tabs.end(), [&](const core::Tab& t) { return t.is_open && t.meta.id == id; })) {
        return false;
    }
    TimelinesUi& ui = parts.ui;
    if (const auto cached = ui.left_states.find(std::string(id)); cached != ui.left_states.end()) {
        // Left in this session: the editor still has it as it was, so only the timeline being left is written.
        const auto& extra = session.doc.project.extra;
        core::KeptList kept = core::kept(extra);
        std::vector<Stored> others;
        std::optional<TimelineMeta> meta;
        std::size_t at = 0;
        for (const auto& tab : tabs) {
            if (tab.meta.id == id) {
                meta = tab.meta;
                at = others.size();
            } else if (tab.is_open) {
                others.push_back(Stored{tab.meta, kavro_core::json::Value(core::part_of(session.doc))});
            } else {
                for (const auto& entry : kept.entries) {
                    if (entry.meta.id == tab.meta.id) {
                        others.push_back(Stored{entry.meta, *entry.part});
                    }
                }
            }
        }
        if (meta) {
            TimelinesUi::Left entered = std::move(cached->second);
            ui.left_states.erase(cached);
            enter(session, parts, *meta, at, std::move(others), std::move(entered));
            return true;
        }
    }
    kavro_core::json::Value project = session.doc.data();
    std::vector<Stored> all = as_stored(project);
    const auto i = index_of(all, id);
    if (!i) {
        return false;
    }
    Stored target = std::move(all[*i]);
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(*i));
    return open_with(session, parts, std::move(project), target.meta, *i, std::move(all), std::move(target.part));
}

bool open_pinned(Session& session, const Parts& parts) {
    for (const auto& tab : list(session)) {
        if (tab.meta.pinned && !tab.is_open) {
            return switch_to(session, parts, tab.meta.id);
        }
    }
    return false;
}

bool add(Session& session, const Parts& parts, Copy copy) {
    if (!kavro_core::model::is_own(session.doc.project)) {
        session.say("A video made by Kavro AI keeps one timeline for now.");
        return false;
    }
    kavro_core::json::Value project = session.doc.data();
    kavro_core::json::Value part = copy == Copy::Yes ? kavro_core::json::Value(core::extract(project))
                                                     : kavro_core::json::Value(core::empty_part(project));
    std::vector<Stored> all = as_stored(project);
    if (all.size() >= MAX_TIMELINES) {
        session.say("Maximum timelines reached");
        return false;
    }
    std::vector<std::string> ids, names;
    for (const Stored& s : all) {
        ids.push_back(s.meta.id);
        names.push_back(s.meta.name);
    }
    const auto open = open_index(all, project);
    TimelineMeta meta;
    meta.id = core::new_id(ids);
    meta.name = copy == Copy::Yes && open ? copy_name(all[*open].meta.name, all) : core::new_name(names);
    const std::size_t at = all.size();
    if (!open_with(session, parts, std::move(project), meta, at, std::move(all), std::move(part))) {
        return false;
    }
    session.say(fmt::format("{} — a new timeline", meta.name));
    return true;
}

bool rename(Session& session, std::string_view id, std::string_view text) {
    const auto name = core::clean_name(text);
    if (!name) {
        return false;
    }
    kavro_core::json::Value project = session.doc.data();
    std::vector<Stored> all = as_stored(project);
    const auto open = open_index(all, project);
    const auto i = index_of(all, id);
    if (!open || !i || all[*i].meta.name == *name) {
        return false;
    }
    all[*i].meta.name = *name;
    write_list(session, std::move(all), *open);
    return true;
}

bool pin(Session& session, std::string_view id) {
    kavro_core::json::Value project = session.doc.data();
    std::vector<Stored> all = as_stored(project);
    const auto i = index_of(all, id);
    const auto open = open_index(all, project);
    if (!i || !open) {
        return false;
    }
    const bool was = all[*i].meta.pinned;
    for (Stored& s : all) {
        s.meta.pinned = false;
    }
    all[*i].meta.pinned = !was;
    write_list(session, std::move(all), *open);
    return true;
}

bool remove(Session& session, const Parts& parts, std::string_view id) {
    kavro_core::json::Value project = session.doc.data();
    std::vector<Stored> all = as_stored(project);
    if (all.size() < 2) {
        session.say("A project keeps at least one timeline.");
        return false;
    }
    const auto i = index_of(all, id);
    if (!i) {
        return false;
    }
    TimelinesUi& ui = parts.ui;
    const std::string name = all[*i].meta.name;
    const std::string gone(id);
    const bool was_open = open_index(all, project) == i;
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(*i));
    ui.left_histories.erase(gone);
    ui.left_playheads.erase(gone);
    ui.left_states.erase(gone);
    if (!was_open) {
        const std::size_t open = open_index(all, project).value_or(0);
        write_list(session, std::move(all), open);
        session.say(fmt::format("Deleted {}", name));
        return true;
    }
    const std::size_t next = std::min(*i, all.size() - 1);
    Stored target = std::move(all[next]);
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(next));
    // The deleted timeline's steps go with it: nothing it leaves behind is kept.
    session.editing.history = History(kavro_core::edits::history::EDITOR_LIMIT);
    if (!open_with(session, parts, std::move(project), target.meta, next, std::move(all), std::move(target.part))) {
        return false;
    }
    ui.left_histories.erase(gone);
    ui.left_playheads.erase(gone);
    ui.left_states.erase(gone);
    session.say(fmt::format("Deleted {}", name));
    return true;
}

void new_with_picked(Session& session, const Parts& parts, double photo_seconds) {
    std::vector<kavro_core::model::Visual> visuals;
    const auto& picked = session.bin.picked;
    for (const auto& item : session.bin_items()) {
        const auto* visual = item.visual();
        if (visual != nullptr && std::find(picked.begin(), picked.end(), item.id) != picked.end()) {
            visuals.push_back(*visual);
        }
    }
    if (visuals.empty()) {
        session.say("Pick pictures or clips in Media first.");
        return;
    }
    if (add(session, parts, Copy::No)) {
        (void)session.add_to_own_video(std::move(visuals), std::nullopt, photo_seconds);
    }
}

}  // namespace kavro_editor::editor::timelines
