/*
 * Carries out the tool calls of the chat agent and answers each with a ToolOutcome that is either
 * a result with a one-line summary or a refusal in words. `call` picks the handler by name; the
 * readers gather facts from the live project or, without one, from the saved chat record. The
 * picture and transition tools get their own copy of the project from `for_edit`, change the track
 * through `world_.edit`, then pass the old and new tracks to `after`. That step files the
 * differences in `changes_` under the turn's id, and `history` later finds them there and replays
 * them backwards or forwards in `turn_back`. Tools that open or start something change nothing at
 * once: they add an entry to `turn_.pending`, to be acted on when the reply ends.
 */
#include "kavro_editor/chat/agent_tools.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "kavro_ai/history.h"
#include "kavro_ai/jstext.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/edits/visuals.h"
#include "kavro_core/icu_text.h"
#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/chat/agent_captions.h"
#include "kavro_editor/chat/agent_facts.h"
#include "kavro_editor/editor/transitions.h"

namespace kavro_editor::chat::agent_tools {

namespace bj = boost::json;
namespace ch = kavro_core::chats;
namespace jv = kavro_core::json;
using kavro_ai::jstext::num;
using kavro_ai::jstext::slice;

namespace {

constexpr std::string_view OWN_VIDEO =
    "This chat's project is the owner's own video (their clips and pictures, no script or voiceover). Kavro AI "
    "edits only videos made from a script; the owner edits this one in the editor. You can still answer questions.";
constexpr std::string_view NOT_A_TOOL = "Only the Kavro AI tools can be used here.";
constexpr std::string_view GONE = "This chat is gone.";
constexpr std::string_view NO_VIDEO = "This chat has no video yet.";
constexpr std::string_view LATER =
    "This comes with a later step of Kavro AI; say so in one line. The owner can do it in the editor for now.";
// Sent with a successful outcome although nothing has opened yet: the entry is still waiting in
// `turn_.pending`, so the agent is told to finish its reply.
constexpr std::string_view OPENS_NOTE = "Done \u2014 it opens when you finish; reply in one short sentence.";

// Gives a null pointer for a missing key, while a key that holds JSON null gives a pointer to that
// null. Handlers where both mean "not given" have to test for the two.
const bj::value* arg(const bj::object& args, std::string_view key) { return args.if_contains(key); }

// A project with an empty track counts as no project, so `facts` goes on to the saved record and
// the editing tools refuse.
bool has_items(const std::optional<Project>& p) { return p && !p->items.empty(); }

// The keys are the same for every cut: a cut without a picture or without a transition gets null
// there instead of losing the key.
bj::value cut_json(kavro_ai::turn::RefBook& refs, const kavro_ai::facts::CutFact& c) {
    bj::object o;
    o["cut"] = jv::num_value(c.cut);
    o["line"] = jv::num_value(c.line);
    o["start"] = jv::num_value(c.start);
    o["end"] = jv::num_value(c.end);
    o["words"] = c.words;
    o["kind"] = c.kind;
    o["picture"] = c.picture ? bj::value(kavro_ai::turn::picture_out(refs, *c.picture)) : bj::value(nullptr);
    o["weak"] = c.weak;
    o["transitionIn"] = c.transition_in ? bj::value(*c.transition_in) : bj::value(nullptr);
    return o;
}

// Splits text into lower-case runs of a-z and 0-9; every other byte ends a word. "Cross-Zoom 2"
// gives "cross", "zoom", "2". Bytes of non-ASCII letters also separate, so "Café" gives "caf".
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char c : kavro_core::icu_text::lower(text)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(std::move(cur));
            // A moved-from string may hold anything, so it is emptied before the next word is
            // gathered.
            cur.clear();
        }
    }
    // The last word has no separator after it when the text ends in a letter or digit, so it is
    // added here.
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// The text without the script engine's white space at either end.
std::string js_trim(std::string_view s) {
    // `a` is the byte where the first non-space character starts and `b` the byte just after the
    // last one. For " ab " they end as 1 and 3, which gives "ab". Text that is all white space
    // leaves `seen` false and gives an empty string.
    std::size_t a = 0, b = 0;
    bool seen = false;
    for (std::size_t at = 0; at < s.size();) {
        const auto d = kavro_core::utf8::decode(s, at);
        if (!kavro_ai::jstext::is_js_space(d.c)) {
            if (!seen) a = at;
            seen = true;
            b = d.next;
        }
        at = d.next;
    }
    return seen ? std::string(s.substr(a, b - a)) : std::string();
}

// The order of the arguments matters: `c` is a word of the catalogue, `w` a word that was asked
// for. "zo" finds "zoom" because it lies inside it, and "blurry" finds "blur" because it starts
// with it. The second way needs at least 4 bytes in `c`, or a short word such as "in" would match
// "inside".
bool word_matches(const std::string& c, const std::string& w) {
    return c.find(w) != std::string::npos || (c.size() >= 4 && w.rfind(c, 0) == 0);
}

// The transition `id` at its own length, or at the asked duration rounded to a tenth between 0.2 and 5 s.
kavro_core::edits::transitions::CutTransition transition_of(const std::string& id, const bj::object& args) {
    // Stays in force when `duration` is missing or is not a number.
    double length = editor::transitions::own_length(id);
    if (const auto* d = arg(args, "duration"); d != nullptr && d->is_number()) {
        // Rounds to the nearest tenth: 0.33 becomes 3.8 before the floor, then 3 * 0.1, which as a
        // double is 0.30000000000000004.
        double x = std::floor(*jv::as_number(*d) / 0.1 + 0.5) * 0.1;
        x = std::clamp(x, 0.2, 5.0);
        // The second rounding takes off the tail that multiplying by 0.1 leaves, by dividing a
        // whole number by ten: 0.30000000000000004 becomes 3 / 10, the plain 0.3.
        length = std::floor(x * 10 + 0.5) / 10;
    }
    return kavro_core::edits::transitions::CutTransition::make(id, length);
}

// The cuts with `t` (none: no transition) on cut `n`, on every cut point, or between the lines.
std::optional<Items> with_transitions(const Items& items, const std::string& scope, std::optional<double> n,
                                      const std::optional<kavro_core::edits::transitions::CutTransition>& t) {
    namespace tr = kavro_core::edits::transitions;
    // `n` is read for this scope alone, and the caller has already checked that it is there and
    // within the track. It counts cuts from 1, while the track is indexed from 0.
    if (scope == "cut") {
        return tr::set_transition(items, static_cast<std::size_t>(*n) - 1, t);
    }
    // Starts at index 1, the second cut, because the first cut has no transition.
    if (scope == "all") {
        return tr::apply_at(items, 1, items.size(), t);
    }
    // Setting and removing between lines take different routes. With no transition to apply, the
    // cuts that start a line are listed and cleared by index, so that transitions inside a line
    // are left alone.
    if (t) {
        return tr::apply_between_lines(items, t);
    }
    return tr::set_transitions_at(items, tr::line_start_cuts(items), std::nullopt);
}

}  // namespace

// Puts an argument into a refusal the way the agent wrote it: strings without quotes, other values
// as JSON, and "undefined" for a missing or null one. A cut of 2.5 reads "There is no cut 2.5."
std::string arg_text(const bj::value* value) {
    if (value == nullptr || value->is_null()) return "undefined";
    if (value->is_string()) return std::string(value->get_string());
    return kavro_ai::jstext::stringify(*value);
}

// Accepts 3 and 3.0, but not 2.5, the string "3" or a missing value. Zero and negative numbers
// pass, so callers check the range themselves. The result stays a double so that they can do this
// before converting: turning a double that doesn't fit into an unsigned integer is undefined in
// C++.
std::optional<double> whole_number(const bj::value* value) {
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const auto n = jv::as_number(*value);
    if (!n || !std::isfinite(*n) || std::trunc(*n) != *n) return std::nullopt;
    return n;
}

// An exact id is looked for among all tiles before any display name is compared, so an id wins
// over a tile earlier in the list whose name happens to be the same text. Ids are case-sensitive,
// names are not.
std::optional<std::string> find_transition(std::string_view name) {
    const std::string t(kavro_core::text::trim(name));
    const auto tiles = editor::transitions::tiles();
    for (const auto& tile : tiles) {
        if (tile.id == t) return tile.id;
    }
    const std::string lower = kavro_core::icu_text::lower(t);
    for (const auto& tile : tiles) {
        if (kavro_core::icu_text::lower(tile.name) == lower) return tile.id;
    }
    return std::nullopt;
}

// Suggests at most eight names, best matches first: tiles whose search words cover every word
// asked for, then tiles whose name shares at least one. For "blur spin", a tile that can be
// searched by both words comes ahead of one merely named after a blur.
std::vector<std::string> close_transitions(std::string_view name) {
    const auto wanted = words_of(name);
    std::vector<std::string> out;
    // `all_of` is true for an empty list, so without this return a name with no letters or digits
    // would match every tile and suggest the first eight.
    if (wanted.empty()) return out;
    const auto tiles = editor::transitions::tiles();
    std::vector<bool> first(tiles.size(), false);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const auto have = words_of(tiles[i].search);
        first[i] = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
            return std::any_of(have.begin(), have.end(), [&](const std::string& c) { return word_matches(c, w); });
        });
        if (first[i] && out.size() < 8) out.push_back(tiles[i].name);
    }
    for (std::size_t i = 0; i < tiles.size() && out.size() < 8; ++i) {
        // Tiles that matched every word were listed by the loop above; skipping them keeps a name
        // from appearing twice.
        if (first[i]) continue;
        const auto have = words_of(tiles[i].name);
        const bool any = std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
            return std::any_of(have.begin(), have.end(), [&](const std::string& c) { return word_matches(c, w); });
        });
        if (any) out.push_back(tiles[i].name);
    }
    return out;
}

// Gives an index into `events`, though `message` counts the owner's messages alone, from 1. With
// events User, Agent, User, message 2 is event 2. Callers can therefore index `events` with the
// result directly.
std::optional<std::size_t> owner_message(const kavro_ai::turn::TurnCtx& turn, const std::vector<ch::ChatEvent>& events,
                                         const bj::object& args) {
    std::vector<std::size_t> owners;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (std::holds_alternative<ch::User>(events[i])) owners.push_back(i);
    }
    const auto* m = arg(args, "message");
    if (m == nullptr || m->is_null()) {
        // The turn's own message is the default, but it must still be one of the owner's events in
        // this list; otherwise the caller refuses.
        if (std::find(owners.begin(), owners.end(), turn.message) != owners.end()) return turn.message;
        return std::nullopt;
    }
    const auto n = whole_number(m);
    // Zero, negative, fractional and too large numbers end here, so the conversion and the `- 1`
    // below cannot leave the list.
    if (!n || *n < 1 || *n > static_cast<double>(owners.size())) return std::nullopt;
    return owners[static_cast<std::size_t>(*n) - 1];
}

// An empty result means the work may go on. Callers run this after their checks for a chat, so a
// chat that is gone is reported as that and not as busy.
std::optional<ToolOutcome> ChatTools::busy_refusal() {
    if (world_.busy() != "none") {
        return ToolOutcome::fail("A video is being made / exported \u2014 edits wait until it finishes.");
    }
    return std::nullopt;
}

// The second half of the pair holds a project when the facts are live and is empty when they come
// from the saved record; `get_snapshot` tells the two apart by it.
std::optional<std::pair<kavro_ai::facts::Facts, std::optional<Project>>> ChatTools::facts(const ChatRecord& chat) {
    auto project = world_.project();
    if (has_items(project)) {
        // Built in a statement of its own because the project is moved into the pair on the next
        // line and must be read before that.
        auto f = agent_facts::facts_of(*project);
        return std::make_pair(std::move(f), std::move(project));
    }
    if (auto saved = kavro_ai::facts::facts_from_record(chat)) {
        return std::make_pair(std::move(*saved), std::optional<Project>());
    }
    return std::nullopt;
}

// The gate for tools that open a window: facts from the saved record are enough, unlike in
// `for_edit`, which needs a live track. The number returned is the count of cuts, which
// `open_editor` uses as its upper limit.
std::variant<std::uint32_t, ToolOutcome> ChatTools::needs_video() {
    const auto chat = world_.chat();
    if (!chat) return ToolOutcome::fail(GONE);
    const auto f = facts(*chat);
    if (!f) return ToolOutcome::fail(NO_VIDEO);
    if (auto busy = busy_refusal()) return std::move(*busy);
    return static_cast<std::uint32_t>(f->first.cuts.size());
}

// The pair belongs to the caller, so its project still shows the track as it was once
// `world_.edit` has run. Callers rely on this when they hand `after` the old items.
std::variant<std::pair<ChatRecord, Project>, ToolOutcome> ChatTools::for_edit() {
    auto chat = world_.chat();
    if (!chat) return ToolOutcome::fail(GONE);
    if (auto busy = busy_refusal()) return std::move(*busy);
    auto project = world_.project();
    if (!has_items(project)) return ToolOutcome::fail(NO_VIDEO);
    return std::make_pair(std::move(*chat), std::move(*project));
}

// To be called once for each edit that went through, with the track from before and the one the
// editor returned. The result is the number of differences found, which can be lower than the
// number of cuts the tool was aimed at.
std::size_t ChatTools::after(const Items& before, const Items& now) {
    auto changes = kavro_ai::changes::diff_items(before, now);
    std::vector<std::uint32_t> cuts;
    for (const auto& c : changes) {
        std::optional<std::uint32_t> cut;
        if (const auto* p = std::get_if<kavro_ai::changes::Change::Picture>(&c.what)) {
            cut = p->cut;
            // True when the cut now shows a picture and had none before, or had one with another
            // id. A change that keeps the same picture id, or takes the picture away, gets no swap
            // note.
            const bool new_picture =
                p->after && p->after->visual &&
                (!p->before || !p->before->visual || p->before->visual->id != p->after->visual->id);
            // The limit of 20 holds for the whole turn and covers the notes alone; later changes
            // are still counted, announced and kept for undo.
            if (new_picture && turn_.swaps.size() < 20) {
                const auto fact = agent_facts::picture_of(*p->after->visual);
                (void)turn_.refs.ref(fact);
                bj::object note;
                note["cut"] = p->cut;
                const std::size_t k = p->cut - 1;
                note["line"] = k < now.size() ? now[k].shot().phrase_index + 1 : 1;
                if (fact.score) {
                    // JSON has no NaN or infinity, so such a score is written as null. A picture
                    // without a score gets no key at all.
                    note["score"] = std::isfinite(*fact.score) ? jv::num_value(*fact.score) : bj::value(nullptr);
                }
                // Only the check's own tier words are kept: the chat refuses a note with any other.
                if (fact.tier && (*fact.tier == "strong" || *fact.tier == "usable" || *fact.tier == "reject")) {
                    note["tier"] = *fact.tier;
                }
                note["before"] =
                    p->before && p->before->visual
                        ? bj::value(kavro_ai::turn::picture_ref(agent_facts::picture_of(*p->before->visual)))
                        : bj::value(nullptr);
                note["after"] = kavro_ai::turn::picture_ref(fact);
                turn_.swaps.emplace_back(std::move(note));
            }
        } else if (const auto* t = std::get_if<kavro_ai::changes::Change::Transition>(&c.what)) {
            cut = t->cut;
        }
        // Drops a repeat that directly follows its equal, as when one cut has both a picture and a
        // transition change in a row: 3, 3, 4 becomes 3, 4. Changes of other kinds leave `cut`
        // empty and add nothing.
        if (cut && (cuts.empty() || cuts.back() != *cut)) cuts.push_back(*cut);
    }
    if (!changes.empty()) world_.changed(cuts);
    // Counted now because the list is moved into `changes_` on the next line.
    const std::size_t count = changes.size();
    changes_.add(turn_.turn_id, std::move(changes));
    return count;
}

ToolOutcome ChatTools::call(std::string_view name, const bj::value& args_value) {
    // These tools refuse on a project made of the owner's own clips. The names not listed here,
    // such as `history` and `open_editor`, still run there.
    static constexpr std::string_view GUARDED[] = {"get_snapshot", "get_cut",         "use_candidate", "search_again",
                                                   "review_video", "set_transitions", "set_captions",  "set_trailer"};
    if (std::find(std::begin(GUARDED), std::end(GUARDED), name) != std::end(GUARDED) && world_.own_project()) {
        return ToolOutcome::fail(OWN_VIDEO);
    }
    // Arguments that are not an object are read as an empty one, so each handler treats its values
    // as not given and answers in its own words. `set_captions` is handed the raw value instead.
    const bj::object args = args_value.is_object() ? args_value.get_object() : bj::object{};
    if (name == "get_snapshot") return get_snapshot();
    if (name == "get_cut") return get_cut(args);
    if (name == "use_candidate") return use_candidate(args);
    if (name == "search_again") {
        if (turn_.searches >= 10) return ToolOutcome::fail("10 searches in one message \u2014 ask me to continue");
        return ToolOutcome::fail(LATER);
    }
    if (name == "review_video" || name == "set_trailer") return ToolOutcome::fail(LATER);
    if (name == "set_transitions") return set_transitions(args);
    if (name == "set_captions") return set_captions(args_value);
    if (name == "history") return history(args);
    if (name == "open_editor") return open_editor(args);
    if (name == "open_export") return open_export();
    if (name == "start_video") return start_video(args);
    if (name == "start_lyric_video") return start_lyric_video(args);
    return ToolOutcome::fail(NOT_A_TOOL);
}

ToolOutcome ChatTools::get_snapshot() {
    const auto chat = world_.chat();
    if (!chat) return ToolOutcome::fail(GONE);
    auto f = facts(*chat);
    if (!f) return ToolOutcome::fail(NO_VIDEO);
    const auto& facts = f->first;
    const bool live = f->second.has_value();
    bj::object o;
    o["source"] = facts.source;
    // A world without a project name falls back to the chat's title.
    o["project"] = slice(world_.project_name().value_or(chat->title), 200);
    o["format"] = facts.format;
    o["seconds"] = jv::num_value(facts.duration);
    // Stays null for facts from the saved record, and also when the world has no answer for a live
    // project.
    bj::value voice = nullptr;
    if (live) {
        if (const auto v = world_.voice_saved()) voice = *v;
    }
    o["voiceSaved"] = voice;
    o["busy"] = world_.busy();
    o["lines"] = kavro_ai::facts::lines_json(facts.lines);
    bj::array cuts;
    cuts.reserve(facts.cuts.size());
    for (const auto& c : facts.cuts) cuts.push_back(cut_json(turn_.refs, c));
    o["cuts"] = std::move(cuts);
    o["transitions"] = facts.transitions ? bj::value(*facts.transitions) : bj::value(nullptr);
    o["captions"] = facts.captions ? bj::value(*facts.captions) : bj::value(nullptr);
    bj::array edits;
    // The same list, built from the same chat and turn id, that `history` counts through: its
    // reply 1 is the first entry here. The agent sees five at most.
    for (const auto& e : kavro_ai::history::agent_edits(*chat, turn_.turn_id)) {
        if (edits.size() == 5) break;
        edits.push_back(bj::object{{"reply", e.reply}, {"summary", e.summary}, {"undone", e.undone}});
    }
    o["agentEdits"] = std::move(edits);
    // The summary takes its count from the facts and not from the object, which has been handed to
    // `fit_snapshot` by then.
    return ToolOutcome::done(kavro_ai::turn::fit_snapshot(std::move(o)),
                             fmt::format("Read the project: {} cuts", facts.cuts.size()));
}

ToolOutcome ChatTools::get_cut(const bj::object& args) {
    const auto chat = world_.chat();
    if (!chat) return ToolOutcome::fail(GONE);
    const auto* cut_arg = arg(args, "cut");
    const auto n = whole_number(cut_arg);
    auto project = world_.project();
    // From here on `project` being set means there is a live track, which decides both where the
    // detail is read and what `source` says.
    if (!has_items(project)) project.reset();
    std::optional<kavro_ai::facts::CutDetail> detail;
    // The upper bound is the largest 32-bit unsigned value, so the cast below is defined. Whether
    // the video has such a cut is left to the lookup, and an empty detail gets the same refusal as
    // a bad number.
    if (n && *n >= 1 && *n <= 4294967295.0) {
        const auto cut = static_cast<std::uint32_t>(*n);
        detail = project ? agent_facts::cut_detail(*project, agent_facts::ordered_pools(*project), cut)
                         : kavro_ai::facts::cut_detail_saved(*chat, cut);
    }
    if (!detail) return ToolOutcome::fail(fmt::format("There is no cut {}.", arg_text(cut_arg)));
    bj::object o;
    o["source"] = project ? "live" : "saved";
    o["cut"] = jv::num_value(detail->cut);
    o["line"] = jv::num_value(detail->line);
    o["words"] = detail->words;
    o["kind"] = detail->kind;
    o["brief"] = detail->brief ? kavro_ai::facts::brief_json(*detail->brief) : bj::value(nullptr);
    o["used"] = detail->picture ? bj::value(turn_.refs.ref(*detail->picture)) : bj::value(nullptr);
    bj::array candidates;
    for (const auto& c : detail->candidates) {
        bj::object x = kavro_ai::turn::picture_out(turn_.refs, c);
        // This is the id that `use_candidate` expects back as `candidateId`.
        x["id"] = c.id;
        // Unlike `brief` and `used`, which turn null, these keys are left out when there is
        // nothing to say; an empty reason counts as none.
        if (c.keep) x["keep"] = *c.keep;
        if (c.has_text) x["text"] = *c.has_text;
        if (c.reason && !c.reason->empty()) x["reason"] = slice(*c.reason, 300);
        x["query"] = slice(c.query, 200);
        candidates.emplace_back(std::move(x));
    }
    o["candidates"] = std::move(candidates);
    return ToolOutcome::done(std::move(o),
                             fmt::format("Read cut {}: {} candidates", num(detail->cut), detail->candidates.size()));
}

ToolOutcome ChatTools::use_candidate(const bj::object& args) {
    auto edit = for_edit();
    // Holds the refusal when there is no chat, no track or the world is busy; past this line the
    // pair is there.
    if (auto* refusal = std::get_if<ToolOutcome>(&edit)) return std::move(*refusal);
    auto& [chat, project] = std::get<0>(edit);
    const auto* cut_arg = arg(args, "cut");
    const auto n = whole_number(cut_arg);
    const std::size_t count = project.items.size();
    if (!n || *n < 1 || *n > static_cast<double>(count)) {
        return ToolOutcome::fail(fmt::format("There is no cut {} (the video has {}).", arg_text(cut_arg), count));
    }
    const auto cut = static_cast<std::size_t>(*n);
    const auto& item = project.items[cut - 1];
    if (kavro_core::model::is_gap(item)) {
        return ToolOutcome::fail(
            fmt::format("Cut {} is a gap (black, no picture). The owner fills it in the editor (drop a picture on it).",
                        arg_text(cut_arg)));
    }
    const auto* id_arg = arg(args, "candidateId");
    const std::string id = id_arg != nullptr && id_arg->is_string() ? std::string(id_arg->get_string()) : "";
    const auto pools = agent_facts::ordered_pools(project);
    // Each part has its own pool, and the search stays within the pool of the part this cut
    // belongs to. An id from another part's pool is refused even though the picture exists in the
    // project.
    const std::size_t part = agent_facts::part_index(project, item);
    // Points into `pools`, which has to stay alive and unchanged until the edit and the summary
    // below are finished.
    const kavro_core::model::Visual* candidate = nullptr;
    if (part < pools.size()) {
        for (const auto& v : pools[part]) {
            if (v.id == id) {
                candidate = &v;
                break;
            }
        }
    }
    if (candidate == nullptr) {
        return ToolOutcome::fail(fmt::format("{} is not one of cut {}'s pictures; get_cut lists them.", id, cut));
    }
    if (item.shot().visual && item.shot().visual->id == id) {
        return ToolOutcome::fail(fmt::format("Cut {} already shows that picture.", cut));
    }
    const Items& before = project.items;
    // The change is worked out on the track the editor passes in as `now`, not on the copy held
    // here, and the captions are left as they are.
    const auto placed = world_.edit(
        fmt::format("AI \u00b7 Cut {} picture", cut),
        [&](const Items& now) {
            return kavro_core::edits::visuals::replace_visual(now, cut - 1, *candidate, project.seed);
        },
        CaptionsEdit{CaptionsEdit::Keep{}});
    if (!placed) {
        return ToolOutcome::fail("The editor refused the change.");
    }
    const Items& next = *placed;
    (void)after(before, next);
    const auto fact = agent_facts::picture_of(*candidate);
    std::vector<std::size_t> same;
    // Looks at the cuts on either side, numbered from 1. For cut 5 of 5 these are 4 and 6, and 6
    // is dropped by the range test; for cut 1 the left neighbour is 0 and is dropped too. A match
    // doesn't stop the edit, it just adds a note.
    for (const std::size_t k : {cut - 1, cut + 1}) {
        if (k >= 1 && k <= next.size() && next[k - 1].shot().visual && next[k - 1].shot().visual->id == id) {
            same.push_back(k);
        }
    }
    std::string note;
    if (same.size() == 1) note = fmt::format("Cut {} shows the same picture", same[0]);
    if (same.size() == 2) note = fmt::format("Cuts {} and {} show the same picture", same[0], same[1]);
    bj::object o;
    o["changed"] = bj::array{cut};
    o["picture"] = kavro_ai::turn::picture_out(turn_.refs, fact);
    if (!note.empty()) o["note"] = note;
    const auto score = kavro_ai::turn::score_text(fact);
    return ToolOutcome::done(std::move(o), fmt::format("Cut {}: picture changed{}{}", cut,
                                                       score.empty() ? std::string() : fmt::format(" ({})", score),
                                                       note.empty() ? std::string() : fmt::format(" \u2014 {}", note)));
}

ToolOutcome ChatTools::set_transitions(const bj::object& args) {
    namespace tr = kavro_core::edits::transitions;
    const auto* scope_arg = arg(args, "scope");
    const std::string scope =
        scope_arg != nullptr && scope_arg->is_string() ? std::string(scope_arg->get_string()) : "";
    // The arguments are checked before the project is fetched, so a wrong scope or name is
    // answered as such even while a video is being made.
    if (scope != "all" && scope != "between_lines" && scope != "cut") {
        return ToolOutcome::fail("scope is all, between_lines or cut.");
    }
    const auto* type_arg = arg(args, "type");
    const std::string type(kavro_core::text::trim(
        type_arg != nullptr && type_arg->is_string() ? std::string_view(type_arg->get_string()) : std::string_view()));
    // "none" in any letter case asks for removal and skips the name lookup; `id` then stays empty
    // and must not be read.
    const bool removing = kavro_core::icu_text::lower(type) == "none";
    std::optional<std::string> id;
    if (!removing) {
        id = find_transition(type);
        if (!id) {
            const auto close = close_transitions(type);
            std::string names;
            for (const auto& c : close) names += (names.empty() ? "" : ", ") + c;
            return ToolOutcome::fail(
                fmt::format("{} is not a transition.{}", type.empty() ? arg_text(type_arg) : type,
                            close.empty() ? std::string() : fmt::format(" Close names: {}.", names)));
        }
    }
    // Read for every scope but used for "cut" alone; with the other two a stray number has no
    // effect.
    const auto n = whole_number(arg(args, "cut"));
    if (scope == "cut" && !n) return ToolOutcome::fail("Say which cut.");
    if (scope == "cut" && *n == 1) return ToolOutcome::fail("the first cut has no transition");
    auto edit = for_edit();
    if (auto* refusal = std::get_if<ToolOutcome>(&edit)) return std::move(*refusal);
    auto& project = std::get<0>(edit).second;
    const Items& items = project.items;
    if (scope == "cut") {
        if (*n < 1 || *n > static_cast<double>(items.size())) {
            return ToolOutcome::fail(fmt::format("There is no cut {}.", num(*n)));
        }
        const auto k = static_cast<std::size_t>(*n) - 1;
        // A transition joins a cut to the one before it, so a gap on either side refuses it, while
        // removing is still allowed. `k - 1` stays within the track because cut 1 was turned away
        // above.
        if (!removing && (kavro_core::model::is_gap(items[k]) || kavro_core::model::is_gap(items[k - 1]))) {
            return ToolOutcome::fail(fmt::format("Cut {} is next to a gap: a gap has no transition.", num(*n)));
        }
    }
    // Left empty when removing, which `with_transitions` takes as the order to clear.
    std::optional<tr::CutTransition> t;
    if (!removing) {
        t = transition_of(*id, args);
    }
    const std::string place = scope == "cut"   ? fmt::format("on cut {}", num(*n))
                              : scope == "all" ? std::string("on every cut point")
                                               : std::string("between lines");
    const std::string summary = removing ? fmt::format("No transitions {}", place)
                                         : fmt::format("{} {}", agent_facts::transition_name(*id), place);
    // A change that leaves every cut point as it was is not applied, and answers as one the editor refused.
    const std::optional<Items> next = world_.edit(
        fmt::format("AI \u00b7 {}", summary),
        [&](const Items& now) { return with_transitions(now, scope, n, t).value_or(now); },
        CaptionsEdit{CaptionsEdit::Keep{}});
    // Answered as done with a count of 0, not as a failure. `after` is not reached, so nothing is
    // filed for undo.
    if (!next) {
        return ToolOutcome::done(
            bj::object{{"changed", 0}, {"note", "Nothing to change: the cut points already had that."}},
            "Transitions: nothing to change");
    }
    // Counts the differences really made: cut points that already had this transition don't add to
    // it.
    const std::size_t count = after(items, *next);
    return ToolOutcome::done(bj::object{{"changed", count}},
                             fmt::format("Transitions: {} ({} cut points)", summary, count));
}

// Replays the changes filed for one earlier reply, backwards for undo and forwards for redo.
// `index` is the place of that reply among the chat's events. The replay itself is not passed to
// `after`, so the filed list stays as it was and serves for the next undo or redo of the same
// reply.
ToolOutcome ChatTools::turn_back(const ChatRecord& chat, std::size_t index, bool undo, std::string_view label) {
    const auto* reply = index < chat.events.size() ? std::get_if<ch::Agent>(&chat.events[index]) : nullptr;
    if (reply == nullptr) return ToolOutcome::fail("That reply is gone.");
    const auto found = changes_.replies.find(reply->turn);
    if (found == changes_.replies.end()) return ToolOutcome::fail("Undo isn't kept after a restart");
    const auto& list = found->second;
    // A reply that was never marked counts as not undone, so a redo is refused until an undo has
    // gone through.
    const bool undone = reply->undone.value_or(false);
    if (undo && undone) return ToolOutcome::fail("That reply is already undone.");
    if (!undo && !undone) return ToolOutcome::fail("That reply is not undone.");
    if (auto busy = busy_refusal()) return std::move(*busy);
    auto project = world_.project();
    if (!has_items(project)) return ToolOutcome::fail("This chat has no video now.");
    const auto direction = undo ? kavro_ai::changes::Direction::Undo : kavro_ai::changes::Direction::Redo;
    // A first run on the current track, to learn whether there is anything to change at all.
    auto applied = kavro_ai::changes::apply_changes(project->items, list, direction);
    const std::optional<jv::Value> captions_now = agent_captions::captions_of(project->options);
    const auto caps = kavro_ai::changes::apply_caption_changes(captions_now, list, direction);
    // When every cut is skipped and the captions stay put, no edit is made and the reply keeps its
    // mark; the answer below still lists what was skipped.
    if (!applied.done.empty() || caps.put_back) {
        std::string words = "reply";
        // Walks back from the event before the reply to the nearest message of the owner. The test
        // happens before the decrement, so with index 3 it visits 2, 1, 0 and stops without
        // wrapping below zero.
        for (std::size_t i = index; i-- > 0;) {
            if (const auto* u = std::get_if<ch::User>(&chat.events[i])) {
                const auto line = kavro_ai::jstext::one(u->text, std::string::npos);
                std::string first;
                std::size_t pieces = 0, at = 0;
                // Takes the first six words for the edit's label: "make the first cut a bit
                // slower" becomes "make the first cut a bit". A shorter message is used whole,
                // since its last word has no space after it.
                while (pieces < 6 && at <= line.size()) {
                    const auto sp = line.find(' ', at);
                    const auto piece = line.substr(at, sp == std::string::npos ? std::string::npos : sp - at);
                    if (pieces > 0) first += ' ';
                    first += piece;
                    ++pieces;
                    if (sp == std::string::npos) break;
                    at = sp + 1;
                }
                words = first;
                break;
            }
        }
        CaptionsEdit captions{CaptionsEdit::Keep{}};
        // To put captions back can also mean to have none: if the state to return to is empty,
        // they are removed.
        if (caps.put_back) {
            captions =
                caps.captions ? CaptionsEdit{CaptionsEdit::Set{*caps.captions}} : CaptionsEdit{CaptionsEdit::Remove{}};
        }
        // Applied again, inside the edit, to the track it starts from (the same cuts as above).
        const auto put = [&](const Items& now) {
            // Replaces the result of the first run, so that the lists of changed and skipped cuts
            // reported below match the track the edit really started from.
            applied = kavro_ai::changes::apply_changes(now, list, direction);
            return applied.items;
        };
        if (!world_.edit(fmt::format("AI {} \u00b7 {}", undo ? "undo" : "redo", words), put, captions)) {
            return ToolOutcome::fail("The editor refused the change.");
        }
        // Comes after the edit succeeded, so a refused one leaves the mark alone. The mark is what
        // decides, on the next call, whether undo or redo is possible.
        world_.mark_undone(index, undo);
    }
    std::vector<std::string> notes;
    if (!applied.skipped.empty()) notes.emplace_back("The skipped cuts were changed since; they are left as they are.");
    if (caps.put_back) notes.emplace_back(undo ? "The captions were put back." : "The captions were set again.");
    if (caps.changed_since) notes.emplace_back("The captions were changed since; they are left as they are.");
    std::vector<std::string> change_words;
    // The cut count is left out when it is zero and the captions already have something to report.
    // Three cuts with captions read "3 cuts, the captions", captions alone read "the captions",
    // and captions that were changed since with no cut done read "nothing".
    if (!applied.done.empty() || (!caps.put_back && !caps.changed_since)) {
        change_words.push_back(fmt::format("{} cuts", applied.done.size()));
    }
    if (caps.put_back) change_words.emplace_back("the captions");
    std::string changed_text, note_text;
    for (const auto& w : change_words) changed_text += (changed_text.empty() ? "" : ", ") + w;
    for (const auto& w : notes) note_text += (note_text.empty() ? "" : " ") + w;
    bj::object o;
    bj::array done, skipped;
    for (const auto c : applied.done) done.push_back(c);
    for (const auto c : applied.skipped) skipped.push_back(c);
    o["changed"] = std::move(done);
    o["skipped"] = std::move(skipped);
    if (!note_text.empty()) o["note"] = note_text;
    return ToolOutcome::done(std::move(o), fmt::format("{} {}: {}", undo ? "Undid" : "Redid", label,
                                                       changed_text.empty() ? "nothing" : changed_text));
}

ToolOutcome ChatTools::history(const bj::object& args) {
    const auto* action_arg = arg(args, "action");
    const std::string action =
        action_arg != nullptr && action_arg->is_string() ? std::string(action_arg->get_string()) : "";
    if (action != "undo" && action != "redo") return ToolOutcome::fail("action is undo or redo.");
    const auto chat = world_.chat();
    if (!chat) return ToolOutcome::fail(GONE);
    // Without a whole number the first entry of the list is meant. The two range checks that
    // follow come before the conversion to an index.
    const double reply = whole_number(arg(args, "reply")).value_or(1);
    if (reply < 1) return ToolOutcome::fail("No earlier reply made edits.");
    const auto edits = kavro_ai::history::agent_edits(*chat, turn_.turn_id);
    if (reply > static_cast<double>(edits.size())) return ToolOutcome::fail("No earlier reply made edits.");
    // `event` is the reply's place among the chat's events, which is what `turn_back` takes, not
    // its place in this list.
    const auto& e = edits[static_cast<std::size_t>(reply) - 1];
    return turn_back(*chat, e.event, action == "undo", fmt::format("reply {}", e.reply));
}

ToolOutcome ChatTools::open_editor(const bj::object& args) {
    auto video = needs_video();
    if (auto* refusal = std::get_if<ToolOutcome>(&video)) return std::move(*refusal);
    const auto cuts = std::get<std::uint32_t>(video);
    const auto* cut_arg = arg(args, "cut");
    // A null cut is treated like a missing one and opens the editor without choosing a cut.
    if (cut_arg != nullptr && !cut_arg->is_null()) {
        const auto n = whole_number(cut_arg);
        if (!n || *n < 1 || *n > cuts) return ToolOutcome::fail(fmt::format("There is no cut {}.", arg_text(cut_arg)));
        const auto cut = static_cast<std::uint32_t>(*n);
        turn_.pending.push_back({kavro_ai::turn::Pending::Editor{cut}});
        return ToolOutcome::done(bj::object{{"ok", true}, {"note", OPENS_NOTE}},
                                 fmt::format("The editor opens on cut {} after this reply", cut));
    }
    turn_.pending.push_back({kavro_ai::turn::Pending::Editor{std::nullopt}});
    return ToolOutcome::done(bj::object{{"ok", true}, {"note", OPENS_NOTE}}, "The editor opens after this reply");
}

ToolOutcome ChatTools::open_export() {
    auto video = needs_video();
    if (auto* refusal = std::get_if<ToolOutcome>(&video)) return std::move(*refusal);
    // Queued without looking at what is already pending, unlike the two start tools, which allow
    // one hand-over.
    turn_.pending.push_back({kavro_ai::turn::Pending::Export{}});
    return ToolOutcome::done(bj::object{{"ok", true}, {"note", OPENS_NOTE}}, "The export opens after this reply");
}

ToolOutcome ChatTools::start_lyric_video(const bj::object& args) {
    const auto chat = world_.chat();
    if (!chat) return ToolOutcome::fail(GONE);
    const auto i = owner_message(turn_, chat->events, args);
    if (!i) return ToolOutcome::fail("There is no such message of the owner.");
    if (const auto* u = std::get_if<ch::User>(&chat->events[*i]); u != nullptr && u->song) {
        return ToolOutcome::fail("That message is a song already; Kavro AI makes its lyric video itself.");
    }
    // A reply can hand over one message, so a script or a lyric video that is already queued
    // blocks this one.
    for (const auto& p : turn_.pending) {
        if (std::holds_alternative<kavro_ai::turn::Pending::Script>(p.what) ||
            std::holds_alternative<kavro_ai::turn::Pending::Lyric>(p.what)) {
            return ToolOutcome::fail("This reply already hands a message over.");
        }
    }
    // Queues the event index from `owner_message`, not the number the agent gave.
    turn_.pending.push_back({kavro_ai::turn::Pending::Lyric{*i}});
    return ToolOutcome::done(
        bj::object{{"ok", true},
                   {"note",
                    "Done \u2014 Kavro AI asks the owner for the song when you finish; reply in one short "
                    "sentence."}},
        "Kavro AI asks for the song after this reply");
}

ToolOutcome ChatTools::start_video(const bj::object& args) {
    const auto chat = world_.chat();
    if (!chat) return ToolOutcome::fail(GONE);
    const auto i = owner_message(turn_, chat->events, args);
    // Stays null both when no message was found and when the event is not the owner's, so one test
    // covers the two.
    const auto* u = i ? std::get_if<ch::User>(&chat->events[*i]) : nullptr;
    if (u == nullptr) return ToolOutcome::fail("There is no such message of the owner.");
    // A message that carries a script is judged by that script, not by the text written with it.
    const std::string source = u->script ? *u->script : u->text;
    const auto trim = [](std::string_view s) { return js_trim(s); };
    const auto* text_arg = arg(args, "text");
    const bool given = text_arg != nullptr && text_arg->is_string();
    std::string script;
    // For a typed message the agent may pick out a part, provided it stands word for word in the
    // source. What goes on is the piece found there, not the agent's own copy of it.
    if (!u->file) {
        if (given) {
            const auto found = kavro_ai::turn::verbatim_slice(source, text_arg->get_string());
            if (!found) return ToolOutcome::fail("That text is not word for word in the owner's message.");
            if (!kavro_ai::turn::is_script(*found))
                return ToolOutcome::fail("That message isn't a script (40 words or more).");
            script = *found;
        } else {
            script = trim(source);
            if (!kavro_ai::turn::is_script(script))
                return ToolOutcome::fail("That message isn't a script (40 words or more).");
        }
    } else {
        // An attached script goes over in full. Text from the agent is accepted here just as a
        // confirmation: apart from white space at the ends it has to equal the whole script, and
        // the length test for typed messages is not applied.
        script = trim(source);
        if (given) {
            const auto found = kavro_ai::turn::verbatim_slice(source, text_arg->get_string());
            if (!found || trim(*found) != script) return ToolOutcome::fail("An attached script is handed over whole.");
        }
    }
    // Searches the events after the chosen message; a later message counts if it carries a script,
    // while later plain text does not block.
    for (std::size_t k = *i + 1; k < chat->events.size(); ++k) {
        if (const auto* later = std::get_if<ch::User>(&chat->events[k]); later != nullptr && later->script) {
            return ToolOutcome::fail("A newer script is in this chat; only the newest script can be handed over.");
        }
    }
    // Checked after the message and the text, so the agent hears about a wrong argument first,
    // even while a video is being made.
    if (auto busy = busy_refusal()) return std::move(*busy);
    for (const auto& p : turn_.pending) {
        if (std::holds_alternative<kavro_ai::turn::Pending::Script>(p.what)) {
            return ToolOutcome::fail("A script is already handed over in this reply.");
        }
    }
    // The text goes along with the index of its message, so the part picked above is kept even
    // when it is shorter than the message.
    turn_.pending.push_back({kavro_ai::turn::Pending::Script{script, *i}});
    return ToolOutcome::done(
        bj::object{
            {"ok", true},
            {"note", "Done \u2014 the three video questions appear when you finish; reply in one short sentence."}},
        "The script goes to the video questions after this reply");
}

}  // namespace kavro_editor::chat::agent_tools
