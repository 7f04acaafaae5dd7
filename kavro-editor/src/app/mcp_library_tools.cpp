// The outside tools over the library's items: the list of what the item tools take, by kind, and the tools that
// use one of them as a click on its tile does, through the editor's command table — a transition on a cut point, an
// effect clip at a time, a filter on a clip, music or a sound at a time — each folded into one undo step.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/edits/transitions.h"
#include "kavro_core/filter.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/spoken.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/audio/library.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_editor/mcp/watch.h"
#include "kavro_text/captions/cues.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;
using mcp::direct::Entry;

std::vector<Entry> library_entries(editor::EditorState& ed, std::string_view kind) {
    std::vector<Entry> out;
    const auto add_new = [&](Entry e) {
        if (std::none_of(out.begin(), out.end(), [&](const Entry& o) { return o.id == e.id; })) {
            out.push_back(std::move(e));
        }
    };
    if (kind == "transition") {
        for (auto& t : editor::transitions::tiles()) {
            add_new(Entry{std::move(t.id), std::move(t.name), std::move(t.group), true});
        }
    } else if (kind == "effect") {
        for (auto& t : editor::effects::offered(ed.effects_ui, ed.library)) {
            add_new(Entry{std::move(t.id), std::move(t.name), std::move(t.group), t.ready});
        }
    } else if (kind == "filter") {
        for (auto& l : editor::colour::look_items(ed.filters_parts())) {
            add_new(Entry{std::move(l.id), std::move(l.name), std::move(l.group), l.ready});
        }
    } else if (kind == "music" || kind == "sound") {
        namespace lib = editor::audio::library;
        const auto which = kind == "sound" ? lib::Kind::Sound : lib::Kind::Music;
        for (auto& r : lib::catalogue(ed.library.service, ed.data_folder, which)) {
            out.push_back(Entry{std::move(r.id), std::move(r.name), std::move(r.group), r.file.has_value()});
        }
    } else if (kind == "caption") {
        if (const auto library = kavro_text::captions::installed_templates()) {
            for (const auto& t : library->templates()) {
                add_new(Entry{t->id, t->name, t->group.value_or(""), true});
            }
        }
    }
    return out;
}

std::string item_not_found(std::string_view kind, std::string_view query) {
    return fmt::format("No {0} named \u201c{1}\u201d \u2014 list_library (kind {0}) gives the names.", kind,
                       kavro_core::utf8::quotable(query));
}

tl::expected<mcp::direct::Entry, std::string> named_item(editor::EditorState& ed, std::string_view kind,
                                                         const Call& call) {
    auto query = word_arg(call, "name");
    if (!query) {
        query = word_arg(call, "id");
    }
    // Only a call that names nothing takes the first item; a name given blank is a name no item has.
    const auto given = text_arg(call, "name") ? text_arg(call, "name") : text_arg(call, "id");
    if (!query && given) {
        return tl::make_unexpected(item_not_found(kind, *given));
    }
    const std::string asked = query.value_or("");
    auto entry = mcp::direct::find(library_entries(ed, kind), asked);
    if (!entry) {
        return tl::make_unexpected(item_not_found(kind, asked));
    }
    return std::move(*entry);
}

std::string newest_or(const editor::EditorState& ed, std::uint64_t said, std::string_view otherwise) {
    return ed.said.since(said).value_or(std::string(otherwise));
}

namespace library_items {
namespace {

constexpr std::string_view KINDS = "kind: transition, effect, filter, music, sound or caption (caption styles).";
constexpr std::string_view KIND_WORDS[] = {"transition", "effect", "filter", "music", "sound", "caption"};
constexpr std::uint64_t DEFAULT_LIMIT = 80;

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::optional<Wait> list_library(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const std::string kind = word_arg(call, "kind").value_or("");
    if (std::find(std::begin(KIND_WORDS), std::end(KIND_WORDS), kind) == std::end(KIND_WORDS)) {
        return now(call, fail(KINDS));
    }
    const auto all = library_entries(*ed, kind);
    if ((kind == "music" || kind == "sound") && all.empty()) {
        return now(call, fail("The Kavro library's music and sounds show once Kavro is signed in and online "
                              "(add_music takes a file's path too)."));
    }
    const std::string search = lower_ascii(word_arg(call, "search").value_or(""));
    // Held to its bounds by the tool's schema at the table's entry.
    const std::uint64_t limit = whole_arg(call, "limit").value_or(DEFAULT_LIMIT);
    std::size_t found = 0;
    bj::array items;
    for (const auto& e : all) {
        const bool match = search.empty() || lower_ascii(e.name).find(search) != std::string::npos ||
                           lower_ascii(e.id).find(search) != std::string::npos ||
                           lower_ascii(e.group).find(search) != std::string::npos;
        if (!match) {
            continue;
        }
        ++found;
        if (items.size() < limit) {
            items.emplace_back(mcp::direct::entry_json(e));
        }
    }
    return now(call, Reply::json(bj::object{
                         {"kind", kind}, {"found", found}, {"of", all.size()}, {"items", std::move(items)}}));
}

// Runs a row of the editor's command table with its argument, as the tile's click would.
editor::commands::Result run_row(editor::EditorState& ed, std::string_view id, std::string_view tail) {
    editor::commands::Args args;
    args.tail = tail;
    return editor::lifecycle::commands(ed).run(ed, id, args);
}

std::optional<Wait> apply_transition(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const auto entry = named_item(*ed, "transition", call);
    if (!entry) {
        return now(call, fail(entry.error()));
    }
    const auto& items = ed->doc.project.items;
    if (items.size() < 2) {
        return now(call, fail("A transition goes between two cuts \u2014 the main track has fewer."));
    }
    std::optional<std::size_t> point;
    if (const auto n = whole_arg(call, "cut_point")) {
        point = static_cast<std::size_t>(std::min<std::uint64_t>(*n, items.size()));
    } else {
        point = ed->transition_target();
    }
    if (!point || *point == 0 || *point >= items.size()) {
        return now(call,
                   fail(fmt::format("cut_point is 1 \u2026 {} (between cut index N-1 and N).", items.size() - 1)));
    }
    // A cut point beside a black gap takes no transition: said with the gap's cut, before anything is picked.
    if (const auto why = ed->gap_beside(*point)) {
        return now(call, fail(fmt::format("{} \u2014 close_gaps first, or give another cut_point.", *why)));
    }
    const std::size_t mark = ed->editing.history.undo_steps().size();
    const editor::Pick picked = ed->editing.pick;
    const auto has_it = [&] {
        const auto t = kavro_core::edits::transitions::CutTransition::of(ed->doc.project.items.at(*point));
        return t && t->type == entry->id;
    };
    if (!has_it()) {
        const auto ran = run_row(*ed, "applyTransition", fmt::format("{}:{}", *point, entry->id));
        if (!ran || !has_it()) {
            const std::string why = !ran                   ? ran.error().sentence
                                    : ed->messages.empty() ? std::string("The transition couldn't be put there.")
                                                           : ed->messages.back();
            ed->editing.pick = picked;  // a refused call leaves the selection as it was
            return now(call, fail(why));
        }
    }
    if (const auto seconds = number_arg(call, "seconds")) {
        (void)ed->change_transition_length(*seconds, *point);
    }
    const std::string place = fmt::format("cut point {} \u2192 {}", *point, *point + 1);
    ed->fold_steps(mark, fmt::format("{} on {}", entry->name, place));
    const auto now_there = kavro_core::edits::transitions::CutTransition::of(ed->doc.project.items.at(*point));
    return after_frames(std::move(call),
                        Reply::text(fmt::format("{} on {} ({:.1f} s).", entry->name, place,
                                                kavro_core::format::spoken(now_there ? now_there->length : 0.0))));
}

// The start an item tool puts its clip at: `at` when it is a finite number, else the playhead; never below 0.
double start_of(const Call& call, const editor::EditorState& ed) {
    return std::max(0.0, number_arg(call, "at").value_or(ed.playhead_frame_start()));
}

// The effect clip added since `before`, folded with the steps since `mark` into one "Added {name}" step (its length
// set first when given), and the answer; none while no clip is new.
std::optional<Reply> effect_added(editor::EditorState& ed, const std::set<std::string>& before, std::size_t mark,
                                  const std::string& name, std::optional<double> length) {
    const auto added = std::find_if(ed.doc.effects.begin(), ed.doc.effects.end(),
                                    [&](const auto& e) { return !before.contains(e.id); });
    if (added == ed.doc.effects.end()) {
        return std::nullopt;
    }
    const std::string id = added->id;
    std::string cut_short;
    if (length) {
        // A length past the latest end is cut short there and said, rather than refused by the edit unsaid.
        TakenLength taken = length_before(ed, *length, added->start, "effect");
        cut_short = std::move(taken.said);
        (void)ed.edit({.label = "Effect length"}, [id, length = taken.length](editor::edit::Snapshot s) {
            for (std::size_t k = 0; k < s.effects.size(); ++k) {
                if (s.effects[k].id == id) {
                    auto& e = s.effects.edit(k);
                    e.end = e.start + length;
                }
            }
            return s;
        });
    }
    ed.fold_steps(mark, fmt::format("Added {}", name));
    const auto it =
        std::find_if(ed.doc.effects.begin(), ed.doc.effects.end(), [&](const auto& e) { return e.id == id; });
    const double start = it == ed.doc.effects.end() ? 0.0 : std::max(0.0, it->start);
    const double end = it == ed.doc.effects.end() ? 0.0 : std::max(0.0, it->end);
    return Reply::text(fmt::format("Added {} as effect {} ({}\u2013{}).{}{}", name, id, mcp::watch::clock(start),
                                   mcp::watch::clock(end), cut_short.empty() ? "" : " ", cut_short));
}

// Waits for what an item's download leads to: `check` gives the answer once the item is in place (answered two
// frames on, once the screen shows it), or the refusal; a call that waits too long is refused with `otherwise`.
Wait item_wait(Call call, std::string project, std::string otherwise,
               std::function<std::optional<Reply>(editor::EditorState&)> check) {
    auto answer = std::make_shared<std::optional<Reply>>();
    auto late = otherwise;
    return Wait{std::move(call),
                [=, check = std::move(check)](KavroApp& a, Context&) -> std::optional<Reply> {
                    if (answer->has_value()) {
                        return std::move(**answer);
                    }
                    auto* e = a.editor();
                    if (e == nullptr || e->id != project) {
                        return fail("The project was closed before the download arrived.");
                    }
                    if (auto reply = check(*e)) {
                        if (reply->error) {
                            return reply;
                        }
                        *answer = std::move(*reply);
                        return std::nullopt;
                    }
                    return std::nullopt;
                },
                LONG_WAIT_FRAMES, std::move(late)};
}

std::optional<Wait> apply_effect(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    // A time past the end would put the clip at the end: refused before the playhead moves.
    if (const auto at = number_arg(call, "at"); at && *at >= ed->length()) {
        return now(call, fail(fmt::format("at: {} s is not before the video's end ({:.2f} s).",
                                          kavro_core::format::spoken(*at), kavro_core::format::spoken(ed->length()))));
    }
    const auto entry = named_item(*ed, "effect", call);
    if (!entry) {
        return now(call, fail(entry.error()));
    }
    const std::size_t mark = ed->editing.history.undo_steps().size();
    const std::uint64_t said = ed->said.count;
    const std::uint64_t refused = ed->download_refused.count;
    std::set<std::string> before;
    for (const auto& e : ed->doc.effects) {
        before.insert(e.id);
    }
    const auto length = number_arg(call, "length");
    // As a person would: the playhead to the time, nothing picked (so the tile adds a clip rather than replacing the
    // picked clip's effect), then the tile's "+". An effect not on this computer is downloaded first and added
    // when it arrives.
    // A refusal leaves both as they were.
    const double playhead = ed->playhead;
    const editor::Pick pick = ed->editing.pick;
    const auto refuse = [&](Reply reply) {
        ed->seek(playhead);
        ed->editing.pick = pick;
        return now(call, std::move(reply));
    };
    ed->seek(start_of(call, *ed));
    ed->editing.pick = editor::Pick{};
    const auto ran = run_row(*ed, "useEffect", entry->id);
    if (!ran) {
        return refuse(fail(item_not_found("effect", entry->name)));
    }
    // The refusal of its download, in whichever frame it comes, is its answer.
    const auto check = [before, mark, name = entry->name, length,
                        refused](editor::EditorState& e) -> std::optional<Reply> {
        if (auto added = effect_added(e, before, mark, name, length)) {
            return added;
        }
        if (auto why = e.download_refused.since(refused)) {
            return fail(*why);
        }
        return std::nullopt;
    };
    if (auto done = check(*ed)) {
        if (done->error) {
            return refuse(std::move(*done));
        }
        return after_frames(std::move(call), std::move(*done));
    }
    if (entry->kept) {
        return refuse(fail(newest_or(*ed, said, "The effect couldn't be added.")));
    }
    return item_wait(std::move(call), ed->id, "The effect couldn't be added.", check);
}

// The clip a filter goes on: {"cut": index} or {"layer": id}.
using FilterTarget = std::variant<std::uint64_t, std::string>;

// The id of the filter on the target now, if any.
std::optional<std::string> filter_on(const editor::EditorState& ed, const FilterTarget& target) {
    const kavro_core::json::Object* extra = nullptr;
    if (const auto* cut = std::get_if<std::uint64_t>(&target)) {
        if (*cut < ed.doc.project.items.size()) {
            extra = &ed.doc.project.items[*cut].extra.get();
        }
    } else {
        const auto& id = std::get<std::string>(target);
        for (const auto& o : ed.doc.overlays) {
            if (o.id == id) {
                extra = &o.extra.get();
            }
        }
    }
    const auto f = extra != nullptr ? kavro_core::filter::filter_of(*extra) : std::nullopt;
    return f ? std::optional<std::string>(f->id) : std::nullopt;
}

// The target of apply_filter, picked as the editor's selection: the cut or layer named, else the selection, else the
// cut under the playhead; or the sentence why there is none.
std::variant<FilterTarget, std::string> filter_target(editor::EditorState& ed, const Call& call) {
    const auto shows = [&](std::uint64_t i) { return ed.visual_of(editor::details::Cut{i}) != nullptr; };
    const auto pick_cut = [&](std::uint64_t i) {
        editor::Pick p;
        p.cut = i;
        ed.editing.pick = p;
        return FilterTarget{i};
    };
    if (const auto cut = whole_arg(call, "cut")) {
        if (*cut >= ed.doc.project.items.size() || !shows(*cut)) {
            return fmt::format("No picture at cut index {} (get_timeline).", *cut);
        }
        return pick_cut(*cut);
    }
    if (const auto layer = word_arg(call, "layer")) {
        const bool there =
            std::any_of(ed.doc.overlays.begin(), ed.doc.overlays.end(), [&](const auto& o) { return o.id == *layer; });
        if (!there) {
            return fmt::format("No layer {} (get_timeline).", kavro_core::utf8::quotable(*layer));
        }
        editor::Pick p;
        p.overlay = *layer;
        ed.editing.pick = p;
        return FilterTarget{*layer};
    }
    const auto& pick = ed.editing.pick;
    if (pick.overlay && pick.overlay_set.size() <= 1) {
        return FilterTarget{*pick.overlay};
    }
    if (pick.cut) {
        return FilterTarget{*pick.cut};
    }
    const auto& items = ed.doc.project.items;
    for (std::uint64_t i = 0; i < items.size(); ++i) {
        if (!kavro_core::model::is_gap(items[i]) && items[i].start <= ed.playhead && items[i].end > ed.playhead) {
            return pick_cut(i);
        }
    }
    return std::string("Give cut or layer (nothing is selected, no picture at the playhead).");
}

std::optional<Wait> apply_filter(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const auto entry = named_item(*ed, "filter", call);
    if (!entry) {
        return now(call, fail(entry.error()));
    }
    auto target = filter_target(*ed, call);
    if (auto* why = std::get_if<std::string>(&target)) {
        return now(call, fail(*why));
    }
    const auto& on = std::get<FilterTarget>(target);
    const std::string said_done = fmt::format("{} is on it.", entry->name);
    if (filter_on(*ed, on) == entry->id) {
        return after_frames(std::move(call), Reply::text(said_done));
    }
    const std::uint64_t said = ed->said.count;
    const std::uint64_t refused = ed->download_refused.count;
    const auto ran = run_row(*ed, "useFilter", entry->id);
    if (!ran) {
        return now(call, fail(item_not_found("filter", entry->name)));
    }
    if (filter_on(*ed, on) == entry->id) {
        return after_frames(std::move(call), Reply::text(said_done));
    }
    if (entry->kept || ed->said.since(said)) {
        return now(call, fail(newest_or(*ed, said, "The filter couldn't be put on it.")));
    }
    // Its download is under way: the filter goes on the clip when it arrives.
    return item_wait(std::move(call), ed->id, "The filter couldn't be downloaded \u2014 try again.",
                     [on, id = entry->id, done = said_done, refused](editor::EditorState& e) -> std::optional<Reply> {
                         if (filter_on(e, on) == id) {
                             return Reply::text(done);
                         }
                         // The refusal of its download, in whichever frame it comes.
                         if (auto why = e.download_refused.since(refused)) {
                             return fail(*why);
                         }
                         return std::nullopt;
                     });
}

// The file named by `path`, or the library item the query finds, put at the playhead; why not, when it was not.
std::optional<std::string> put_sound_in(editor::EditorState& ed, const Call& call, const std::string& kind, double at) {
    // A path given empty names no file; the library is asked only when a name or an id says what to take from it.
    const bool named = text_arg(call, "name") || text_arg(call, "id");
    if (const auto path = word_arg(call, "path"); path || (text_arg(call, "path") && !named)) {
        const std::string given[] = {path.value_or("")};
        if (auto file = named_files(given); !file) {
            return std::move(file.error());
        }
        ed.seek(at);
        const auto ran = run_row(ed, "addSoundFile", fmt::format("{}:{}", kind, given[0]));
        if (!ran) {
            return ran.error().sentence;
        }
        return std::nullopt;
    }
    const auto entry = named_item(ed, kind, call);
    if (!entry) {
        return entry.error();
    }
    ed.seek(at);
    const auto ran = run_row(ed, "addLibrarySound", fmt::format("{}:{}", kind, entry->id));
    if (!ran) {
        return ran.error().sentence;
    }
    return std::nullopt;
}

// What the wait for an added sound knows: the project, the clips before, the download refusals, the adds ended
// and the undo steps then.
struct SoundWatch {
    std::string project;
    std::set<std::string> before;
    double playhead = 0;  ///< where the playhead was before the call moved it to the clip's start
    double moved_to = 0;  ///< where the call moved it
    std::uint64_t refused = 0;
    std::uint64_t adds_ended = 0;
    std::size_t mark = 0;
    bool sound = false;
    std::string moved;  ///< the sentence saying the start was moved to the video's end; empty when it was not
};

// A refused add changes nothing: the playhead goes back to where it was, unless it was moved since.
Reply refused_sound(editor::EditorState& e, const SoundWatch& w, std::string_view why) {
    if (w.moved_to != w.playhead && e.playhead == w.moved_to) {
        e.seek(w.playhead);
    }
    return fail(why);
}

// The added clip, once the timeline has it: its undo steps folded into one and `answer` set, which is given two
// frames on; a failure when its download was refused or its add ended without placing it.
std::optional<Reply> sound_added(KavroApp& a, const SoundWatch& w, std::optional<Reply>& answer) {
    if (answer.has_value()) {
        return std::move(*answer);
    }
    auto* e = a.editor();
    if (e == nullptr || e->id != w.project) {
        return fail("The project was closed before the sound was added.");
    }
    const auto added =
        std::find_if(e->doc.music.begin(), e->doc.music.end(), [&](const auto& m) { return !w.before.contains(m.id); });
    if (added != e->doc.music.end()) {
        e->fold_steps(w.mark, fmt::format("Added \u201c{}\u201d", added->track.title));
        // Answered two frames on, once the timeline shows the clip.
        answer = Reply::text(fmt::format("Added \u201c{}\u201d as {} {} ({}\u2013{}).{}{}", added->track.title,
                                         w.sound ? "sound" : "music clip", added->id, mcp::watch::clock(added->start),
                                         mcp::watch::clock(added->end), w.moved.empty() ? "" : " ", w.moved));
        return std::nullopt;
    }
    if (auto why = e->download_refused.since(w.refused)) {
        return refused_sound(*e, w, *why);
    }
    // An add that ended after this call began without placing anything says why itself.
    if (const auto& audio = e->audio_ui; !audio.adding && audio.adds_ended > w.adds_ended && audio.not_placed) {
        return refused_sound(*e, w, *audio.not_placed);
    }
    return std::nullopt;
}

std::optional<Wait> add_music(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const bool sound = word_arg(call, "kind") == std::optional<std::string>("sound");
    const std::string kind = sound ? "sound" : "music";
    // A sound starts on the video (the playhead goes no further than its end, and the sound goes on the frame shown
    // there): a later start is moved to the end, and the answer says so.
    const double at = std::min(start_of(call, *ed), ed->length());
    SoundWatch watch;
    if (const auto given = number_arg(call, "at"); given && *given > at + kavro_core::frame_grid::TIME_TOLERANCE) {
        watch.moved =
            fmt::format("at: {} s is past the video's end ({}); the {} starts on its last frame.",
                        kavro_core::format::spoken(*given), mcp::watch::clock(at), sound ? "sound" : "music clip");
    }
    for (const auto& m : ed->doc.music) {
        watch.before.insert(m.id);
    }
    watch.refused = ed->download_refused.count;
    watch.adds_ended = ed->audio_ui.adds_ended;
    watch.mark = ed->editing.history.undo_steps().size();
    watch.sound = sound;
    watch.playhead = ed->playhead;
    if (const auto refused = put_sound_in(*ed, call, kind, at)) {
        watch.moved_to = ed->playhead;
        return now(call, refused_sound(*ed, watch, *refused));
    }
    watch.moved_to = ed->playhead;
    // The file is copied into the project on a job: the clip shows some frames later.
    watch.project = ed->id;
    auto answer = std::make_shared<std::optional<Reply>>();
    return Wait{std::move(call),
                [watch = std::move(watch), answer](KavroApp& a, Context&) -> std::optional<Reply> {
                    return sound_added(a, watch, *answer);
                },
                LONG_WAIT_FRAMES, "It couldn't be added."};
}

constexpr Tool TOOLS[] = {
    {"list_library", list_library}, {"apply_transition", apply_transition},
    {"apply_effect", apply_effect}, {"apply_filter", apply_filter},
    {"add_music", add_music},
};

}  // namespace
}  // namespace library_items

std::span<const Tool> library_tools() { return library_items::TOOLS; }

}  // namespace kavro_editor::app::mcp_tools::kit
