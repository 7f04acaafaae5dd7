/*
 * Condenses a chat record into what an AI turn gets to read: a bounded history and a JSON block of
 * the current state. history_entries turns messages into owner and kavro entries and hands the
 * other events to note_for, which gives a one-sentence note or nothing. It then trims from the
 * oldest end, measuring the very JSON that entries_json makes. state_block stands apart from this:
 * it sums up the video facts and the newest edits found by agent_edits.
 */
#include "kavro_ai/history.h"

#include <fmt/format.h>
#include <cmath>
#include <variant>

#include "kavro_ai/jstext.h"
#include "kavro_core/json.h"
#include "kavro_core/text.h"

namespace kavro_ai::history {

namespace bj = boost::json;
namespace ch = kavro_core::chats;
using jstext::num;
using jstext::one;

namespace {

// Counts real entries only: the LEFT_OUT note comes on top, so a trimmed history can hold 31.
constexpr std::size_t KEEP = 30;
// Measured in UTF-16 units of the serialized JSON, so keys, quotes and escapes count as well as
// the texts.
constexpr std::size_t SIZE_LIMIT = 39'900;
constexpr std::string_view LEFT_OUT = "(earlier messages left out)";

// Minutes and seconds, rounded down and with no hours: 125.9 gives 2:05 and 3725 gives 62:05.
// Negative or non-finite input gives 0:00, and the 1e15 cap keeps the cast to an integer defined.
std::string mss(double seconds) {
    const double s = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds) : 0;
    const auto whole = static_cast<std::uint64_t>(std::min(s, 1e15));
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

// Follows the keys one object at a time and gives nullptr as soon as a step is missing or isn't an
// object. A JSON null at the end of the path is still found, so callers have to check the type.
const bj::value* at_path(const bj::value& v, std::initializer_list<std::string_view> keys) {
    const bj::value* at = &v;
    for (const auto k : keys) {
        if (!at->is_object()) return nullptr;
        at = at->get_object().if_contains(k);
        if (at == nullptr) return nullptr;
    }
    return at;
}

std::string text_at(const bj::value& v, std::initializer_list<std::string_view> keys) {
    const auto* at = at_path(v, keys);
    return at != nullptr && at->is_string() ? std::string(at->get_string()) : std::string();
}

std::string user_text(const ch::User& u) {
    std::string text = one(u.text, 2000);
    if (u.file && u.file->is_object()) {
        const auto* name = u.file->get_object().if_contains("name");
        const auto* words = u.file->get_object().if_contains("words");
        const auto count = words != nullptr ? kavro_core::json::as_number(*words) : std::nullopt;
        // The remark needs both a string name and a numeric word count; with just one of them the
        // file goes unmentioned. It is added after the text went through `one`, so the 2000 covers
        // the message alone.
        if (name != nullptr && name->is_string() && count) {
            text = fmt::format("{} (attached script {}, {} words)", text, std::string_view(name->get_string()),
                               num(*count));
        }
    }
    return text;
}

std::string agent_text(const ch::Agent& a) {
    std::string out = one(a.text, 2000);
    // Lists the tools whether they succeeded or not, unlike agent_edits, which takes only those
    // marked ok.
    for (const auto& t : a.tools) {
        if (!out.empty()) out += '\n';
        out += fmt::format("[{}: {}]", t.name, one(t.summary, 300));
    }
    return out;
}

// JSON has no NaN or infinity, so these become null.
bj::value state_num(double x) {
    if (!std::isfinite(x)) return nullptr;
    return kavro_core::json::num_value(x);
}

}  // namespace

// Gives the note for one event, or nullopt for a type without a branch. User, AiText and Agent
// have none because history_entries handles them first; a new event type also stays out of the
// history until it gets a branch here.
std::optional<std::string> note_for(const ch::ChatEvent& event) {
    return std::visit(
        [](const auto& e) -> std::optional<std::string> {
            using T = std::decay_t<decltype(e)>;
            // The tests must be `if constexpr`: the body is instantiated once per event type, and
            // a plain `if` would have to compile every branch's fields against each of them.
            if constexpr (std::is_same_v<T, ch::Questions>) {
                if (!e.answers) return std::string("Questions: unanswered");
                return fmt::format("Questions: {} · {} · {}{}", e.answers->format, e.answers->visuals,
                                   e.answers->transition,
                                   e.answers->hook == std::optional<std::string>("on") ? " · cinematic hook on" : "");
            } else if constexpr (std::is_same_v<T, ch::Trailer>) {
                const bool chosen = text_at(e.music, {"kind"}) == "auto";
                const std::string music =
                    chosen ? "chosen by Kavro AI" : fmt::format("\"{}\"", text_at(e.music, {"track", "title"}));
                return fmt::format("Trailer: {} s, music {}{}", e.seconds, music,
                                   e.decided ? "" : " (not decided yet)");
            } else if constexpr (std::is_same_v<T, ch::Hook>) {
                return fmt::format("Hook (title cards of the trailer intro, not spoken): {}", e.line);
            } else if constexpr (std::is_same_v<T, ch::Voice>) {
                return fmt::format("Voice card: {}", e.voice ? *e.voice : std::string("open"));
            } else if constexpr (std::is_same_v<T, ch::Run>) {
                return fmt::format("Video run: {}", e.ended_at ? "ended" : "stopped");
            } else if constexpr (std::is_same_v<T, ch::Video>) {
                return fmt::format("Video made: {}, {} cuts, {} weak", mss(e.duration), num(e.cuts), num(e.weak));
            } else if constexpr (std::is_same_v<T, ch::Error>) {
                return fmt::format("Error: {}", one(e.message, 200));
            } else if constexpr (std::is_same_v<T, ch::Review>) {
                // The note speaks to the AI that reads it, hence "you" for a review that the AI
                // started.
                const std::string heading = fmt::format("Review & fix (by {})", e.by == "ai" ? "you" : "the owner");
                if (e.state == "failed") {
                    return fmt::format("{}: failed{}", heading,
                                       e.error ? fmt::format(" \u2014 {}", one(*e.error, 200)) : std::string());
                }
                const bj::value* summary = e.review ? at_path(*e.review, {"summary"}) : nullptr;
                // The counts need a summary that is an object; num_of reads a count missing from
                // it as 0.
                if (e.state == "done" && summary != nullptr && summary->is_object()) {
                    return fmt::format("{}: watched {} cuts, fixed {}, {} still weak", heading,
                                       num(facts::num_of(*summary, "cuts")), num(facts::num_of(*summary, "fixed")),
                                       num(facts::num_of(*summary, "stillWeak")));
                }
                return fmt::format("{}: stopped before it ended", heading);
            } else if constexpr (std::is_same_v<T, ch::LyricSettings>) {
                return fmt::format("Song settings: {}", e.part ? *e.part : std::string("unanswered"));
            } else if constexpr (std::is_same_v<T, ch::LyricLines>) {
                return fmt::format("Song lines: {}", e.pick ? fmt::format("lines {}\u2013{}", num(e.pick->first + 1),
                                                                          num(e.pick->last + 1))
                                                            : std::string("not chosen yet"));
            } else if constexpr (std::is_same_v<T, ch::LyricRun>) {
                // Tested before `waiting`, so a run without an end reads as stopped even if it was
                // waiting for something.
                if (!e.ended_at) return std::string("Lyric video run: stopped");
                if (!e.waiting) return std::string("Lyric video run: ended");
                return fmt::format("Lyric video run: waiting for the {}", *e.waiting);
            } else if constexpr (std::is_same_v<T, ch::LyricVideo>) {
                return fmt::format("Lyric video made: {} of \"{}\", {} scenes, {} words out of sync", mss(e.duration),
                                   one(e.title, 200), num(e.scenes), num(e.sync.out));
            } else {
                return std::nullopt;
            }
        },
        event);
}

// Looks at the first `count` events only, which lets a caller leave out the newest ones; a count
// beyond the end means all of them.
std::vector<HistoryEntry> history_entries(const ch::ChatRecord& record, std::size_t count) {
    std::vector<HistoryEntry> all;
    std::uint32_t owner = 0;
    const std::size_t n = std::min(count, record.events.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = record.events[i];
        if (const auto* u = std::get_if<ch::User>(&e)) {
            // Owner messages are numbered before trimming, so a number always means the same
            // message. With 40 owner messages and nothing else, the 30 kept ones carry 11 to 40.
            all.push_back({++owner, user_text(*u), "owner"});
        } else if (const auto* t = std::get_if<ch::AiText>(&e)) {
            all.push_back({std::nullopt, one(t->text, 2000), "kavro"});
        } else if (const auto* a = std::get_if<ch::Agent>(&e)) {
            all.push_back({std::nullopt, agent_text(*a), "kavro"});
        } else if (auto note = note_for(e)) {
            all.push_back({std::nullopt, std::move(*note), "note"});
        }
    }
    const std::size_t produced = all.size();
    std::size_t from = produced > KEEP ? produced - KEEP : 0;
    std::vector<HistoryEntry> kept(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(from)),
                                   std::make_move_iterator(all.end()));
    // Drops the oldest entry and measures again until the rest fits. A single entry over the limit
    // is dropped too, which leaves just the LEFT_OUT note.
    while (!kept.empty() && kavro_core::text::utf16_length(jstext::stringify(entries_json(kept))) > SIZE_LIMIT) {
        kept.erase(kept.begin());
    }
    // Covers both ways of trimming, by number and by size, since `produced` was counted before
    // either.
    if (kept.size() < produced) kept.insert(kept.begin(), HistoryEntry{std::nullopt, std::string(LEFT_OUT), "note"});
    return kept;
}

// Lists the agent replies that made edits, newest first, passing over those of `turn`. Reply 1 is
// the latest such reply; replies without edits take no number, but undone ones do.
std::vector<AgentEdit> agent_edits(const ch::ChatRecord& record, std::string_view turn) {
    std::vector<AgentEdit> out;
    // Testing before decrementing visits size - 1 down to 0 without wrapping the unsigned index,
    // and an empty record runs no step.
    for (std::size_t i = record.events.size(); i-- > 0;) {
        const auto* a = std::get_if<ch::Agent>(&record.events[i]);
        if (a == nullptr || a->turn == turn || !a->edits || !(*a->edits > 0)) continue;
        std::string joined;
        for (const auto& t : a->tools) {
            if (!t.ok) continue;
            if (!joined.empty()) joined += "; ";
            joined += t.summary;
        }
        // `i` is the event's position in the record, kept so that the numbered reply can be traced
        // back to its event.
        out.push_back({one(joined, 300), static_cast<std::uint32_t>(out.size() + 1), i, a->undone.value_or(false)});
    }
    return out;
}

bj::object state_block(const StateInput& input) {
    bj::object o;
    // The given project name wins, then the record's title; with neither, the name is empty.
    o["project"] = input.project ? *input.project : (input.record != nullptr ? input.record->title : std::string());
    if (input.facts) {
        const auto& f = *input.facts;
        bj::object video;
        video["format"] = f.format;
        video["seconds"] = state_num(f.duration);
        video["lines"] = static_cast<std::uint64_t>(f.lines.size());
        video["cuts"] = static_cast<std::uint64_t>(f.cuts.size());
        bj::array weak;
        for (const auto& c : f.cuts) {
            // Caps the list of weak cuts at 100, while "cuts" above still gives the full number.
            if (weak.size() == 100) break;
            if (c.weak) weak.push_back(state_num(c.cut));
        }
        video["weakCuts"] = std::move(weak);
        // facts_of_video never sets transitions, so facts taken from a saved record show this
        // text.
        video["transitions"] = f.transitions ? *f.transitions : std::string("unknown (saved state)");
        video["source"] = f.source;
        o["video"] = std::move(video);
    } else {
        // "video" is a string here and an object otherwise, so a reader has to expect both.
        o["video"] = "none yet";
    }
    // Null says that nothing is known about the voice, which is not the same as a stored value.
    o["voiceSaved"] = input.voice_saved ? bj::value(*input.voice_saved) : bj::value(nullptr);
    o["busy"] = input.busy == Busy::Run ? "run" : input.busy == Busy::Export ? "export" : "none";
    bj::array edits;
    if (input.record != nullptr) {
        for (const auto& e : agent_edits(*input.record, input.turn)) {
            // agent_edits runs newest first, so these are the three latest edits, numbered 1 to 3.
            if (edits.size() == 3) break;
            bj::object x;
            x["reply"] = static_cast<std::uint64_t>(e.reply);
            x["summary"] = e.summary;
            x["undone"] = e.undone;
            edits.emplace_back(std::move(x));
        }
    }
    o["agentEdits"] = std::move(edits);
    return o;
}

// history_entries sizes the history with this output, so a key added here uses up part of
// SIZE_LIMIT and can push older entries out.
bj::array entries_json(const std::vector<HistoryEntry>& entries) {
    bj::array out;
    out.reserve(entries.size());
    for (const auto& e : entries) {
        bj::object o;
        o["role"] = e.role;
        // Only owner entries carry a number; for the others the key is left out, not set to null.
        if (e.n) o["n"] = static_cast<std::uint64_t>(*e.n);
        o["text"] = e.text;
        out.emplace_back(std::move(o));
    }
    return out;
}

}  // namespace kavro_ai::history
