/*
 * Turns a stored chat record into the list of items a chat thread shows. events_live walks the
 * events in order and hands each to push_event, which picks a push function by the event's type;
 * that function appends zero or more items. The latest decided voice and the title for the next
 * video are carried from one event to the next. Pictures go through Pics, which turns a text into
 * an index into its sources, so its folder has to be set before the first event. Once all items
 * are in, mark_in_place rewrites the cards of videos that the project doesn't hold.
 */
#include "kavro_editor/chat/items.h"
#include "kavro_core/format.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <set>

#include "kavro_core/credits.h"
#include "kavro_core/media_files.h"
#include "kavro_core/text.h"
#include "kavro_core/utc.h"
#include "kavro_run/files.h"

namespace kavro_editor::chat::real_chat {

namespace ch = kavro_core::chats;
namespace jv = kavro_core::json;
using namespace item;

namespace {

// Used both to join shown texts and to split the step statuses a run has saved. It is four bytes
// long in UTF-8, so code that cuts after it adds SEP.size(), not a count of characters. Changing
// it also changes how push_run reads records.
constexpr std::string_view SEP = " \u00b7 ";

std::string plural(double n) { return n == 1 ? "" : "s"; }

// Counts in the record are doubles, and casting one that doesn't fit to an unsigned integer is
// undefined behaviour, so the range is checked first. NaN, infinity, zero and negatives give 0,
// 7.9 gives 7, and anything from 4294967295 up gives 4294967295.
std::uint32_t whole32(double x) {
    if (!std::isfinite(x) || x <= 0) return 0;
    return x >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(x);
}

// Null stands for "not there" through this whole group of helpers: a null value or one that isn't
// an object gives null, and the helpers below accept that null. Lookups can therefore be nested
// without a check at each level.
const jv::Object* obj(const jv::Value* v) { return v != nullptr && v->is_object() ? &v->get_object() : nullptr; }
const jv::Object* obj_at(const jv::Object* o, std::string_view key) {
    return o == nullptr ? nullptr : obj(o->if_contains(key));
}
// A null object and an absent text both come out as an empty view, so callers test for empty only.
// The view isn't a copy: it must not be kept longer than the record it was read from.
std::string_view str_at(const jv::Object* o, std::string_view key) {
    if (o == nullptr) return {};
    return jv::str_of(*o, key).value_or(std::string_view());
}
std::optional<double> num_at(const jv::Object* o, std::string_view key) {
    return o == nullptr ? std::nullopt : jv::num_of(*o, key);
}
// A whole number that is not negative.
std::optional<double> whole_at(const jv::Object* o, std::string_view key) {
    // Rejects 2.5 and -1 rather than rounding them, so a caller may use the result as a count or,
    // after checking the upper bound, as an index.
    const auto n = num_at(o, key);
    if (!n || *n < 0 || std::trunc(*n) != *n) return std::nullopt;
    return n;
}

// Counts the places where a word starts, so runs of spaces and blanks at either end add nothing: "
// a  b " gives 2. Only ASCII blanks separate words; each byte of a multi-byte character counts as
// part of a word.
std::size_t word_count(std::string_view text) {
    std::size_t n = 0;
    bool in = false;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (!space && !in) ++n;
        in = !space;
    }
    return n;
}

// The sizes are compared first because std::equal with three iterators reads as many characters
// from b as a has. Letters outside ASCII have to match byte for byte.
bool same_ascii_case(std::string_view a, std::string_view b) {
    const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return low(x) == low(y); });
}

// "3:07 PM" in local time; empty when the text is not an RFC 3339 time.
std::string local_clock(std::string_view rfc3339) {
    const auto t = kavro_core::utc::parse_rfc3339(rfc3339);
    if (!t) return {};
    const std::time_t secs = std::chrono::system_clock::to_time_t(*t);
    std::tm tm{};
    if (::localtime_r(&secs, &tm) == nullptr) return {};
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 15 becomes 3 PM; the half of the day is taken from
    // the unreduced hour.
    const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    return fmt::format("{}:{:02} {}", hour, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
}

std::string_view provider_label(std::optional<std::string_view> id) {
    // An absent id and an id outside this list both end up with the last label, so a new provider
    // needs its own line here to be told apart.
    const auto p = id.value_or("claude-cli");
    if (p == "anthropic-api") return "Claude (API key)";
    if (p == "openai-api") return "OpenAI (API key)";
    if (p == "gemini-api") return "Gemini";
    if (p == "codex-cli") return "ChatGPT";
    return "Claude";
}

// Rewrites "[p12]" citations to display numbers, counting sources in the order the text first cites them.
std::string cite(std::string_view text, const std::vector<ch::SourceRef>& sources, std::vector<std::size_t>& order) {
    // order is filled as the text is read: it holds indexes into sources, and a source's place in
    // it plus one is the number shown. With sources p3 and p7, the text "[p7] [p3] [p7]" becomes
    // "[1] [2] [1]" and order becomes 1, 0. push_agent lists the sources from order, so that list
    // and the numbers in the text agree.
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '[' && i + 2 < text.size() && text[i + 1] == 'p') {
            std::size_t j = i + 2;
            while (j < text.size() && j - (i + 2) < 5 && text[j] >= '0' && text[j] <= '9') ++j;
            // The scan takes up to five digits so that a fifth one can be noticed: "[p12345]"
            // fails the limit of four and is left as text.
            const std::size_t digits = j - (i + 2);
            if (digits >= 1 && digits <= 4 && j < text.size() && text[j] == ']') {
                const std::string_view ref = text.substr(i + 1, j - i - 1);
                const auto it =
                    std::find_if(sources.begin(), sources.end(), [&](const ch::SourceRef& s) { return s.ref == ref; });
                if (it != sources.end()) {
                    const auto at = static_cast<std::size_t>(it - sources.begin());
                    auto pos = std::find(order.begin(), order.end(), at);
                    if (pos == order.end()) pos = order.insert(order.end(), at);
                    out += fmt::format("[{}]", (pos - order.begin()) + 1);
                    i = j + 1;
                    continue;
                }
            }
        }
        // Anything that isn't a complete citation of a known source is copied one character at a
        // time. An unknown "[p99]" thus stays readable as it was written and takes no number.
        out += text[i];
        ++i;
    }
    return out;
}

// One message can give two items, the words typed and then a card for the script. The card's count
// comes from the script itself, or else from the word count noted with an attached file; in that
// second case the card has a count but an empty text.
void push_user(std::vector<Event>& items, const ch::User& e) {
    std::optional<std::uint32_t> count;
    if (e.script) {
        count = static_cast<std::uint32_t>(std::min<std::size_t>(word_count(*e.script), 4294967295u));
    } else if (const auto* file = obj(e.file ? &*e.file : nullptr)) {
        if (const auto w = whole_at(file, "words")) count = whole32(*w);
    }
    const auto trimmed = kavro_core::text::trim(e.text);
    if (!trimmed.empty()) {
        // A message whose text is just the script, apart from blanks at the ends, shows only the
        // script card; otherwise the same text would appear twice.
        if (!e.script || trimmed != kavro_core::text::trim(*e.script)) items.emplace_back(Owner{e.text});
    } else if (!count && e.song) {
        // A message with no words and no script still gets an item when it brought a song, so that
        // the turn doesn't vanish from the thread.
        items.emplace_back(Owner{e.text});
    }
    if (count) items.emplace_back(Script{*count, e.script.value_or(std::string())});
}

// A text asking for a stock site's key is answered on the tab where that key is entered.
std::uint8_t keys_tab_of(const ch::AiText& e) {
    // The key is looked for in the structured says list and not in the shown text, so the wording
    // of the message can change without moving the user to another tab. Entries that aren't
    // objects, or have no such text, are passed over.
    const auto* says = e.says ? e.says->if_array() : nullptr;
    if (says == nullptr) return 0;
    for (const auto& s : *says) {
        const auto* o = s.if_object();
        const auto* key = o ? o->if_contains("key") : nullptr;
        if (key && key->is_string() && key->get_string() == "chat.say.missingKeys") return 1;
    }
    return 0;
}

void push_text(std::vector<Event>& items, const ch::AiText& e, bool last) {
    Said said;
    // The first blank line followed by "> " starts the quote, and all that follows belongs to it.
    // "Look:\n\n> a\n> b" gives the text "Look:" and the quote "a\nb"; the 4 skips the two line
    // breaks, the mark and its space.
    if (const auto at = e.text.find("\n\n> "); at != std::string::npos) {
        said.text = e.text.substr(0, at);
        said.quote = kavro_core::text::replace_every(e.text.substr(at + 4), "\n> ", "\n");
    } else {
        said.text = e.text;
    }
    items.emplace_back(std::move(said));
    // Buttons are added only under the newest event of the thread, so an old question can't be
    // answered again from further up.
    if (last && e.actions && !e.actions->empty()) items.emplace_back(Actions{*e.actions, keys_tab_of(e)});
}

// Gives the place counted from 1 and keeps 0 for a text that isn't in the table. The order of each
// table passed in is therefore part of the meaning of the number; entries can't be reordered
// without changing what the stored answers show as.
std::uint8_t pick(std::string_view v, std::initializer_list<std::string_view> table) {
    std::uint8_t i = 1;
    for (const auto t : table) {
        if (v == t) return i;
        ++i;
    }
    return 0;
}

// Without answers only the style is filled in and the other fields keep the defaults of LookAsk.
// With answers, each saved text is turned into the number of its choice. A style in the answers
// wins over the one suggested in the question, which is used only when the answers have none.
void push_questions(std::vector<Event>& items, const ch::Questions& e) {
    LookAsk a;
    const auto style_id = [&]() -> std::optional<std::string_view> {
        const auto* s = obj(e.style ? &*e.style : nullptr);
        if (s == nullptr || !jv::str_of(*s, "id")) return std::nullopt;
        return *jv::str_of(*s, "id");
    };
    if (e.answers) {
        const auto& ans = *e.answers;
        a.format = pick(ans.format, {"16:9 \u00b7 720p", "9:16 \u00b7 1080p", "9:16 \u00b7 720p"});
        a.visuals = pick(ans.visuals, {"Pictures only", "Clips only"});
        a.transition = pick(ans.transition, {"Fade through black", "Push left", "Wipe", "None"});
        // The run saves "on"; earlier records may say "On".
        a.hook = ans.hook && (*ans.hook == "on" || *ans.hook == "On") ? 1 : 0;
        a.style = ans.style ? style_place(*ans.style) : style_place(style_id());
        // Any speed other than "fast", including none at all, counts as 1.
        a.speed = ans.speed && *ans.speed == "fast" ? 0 : 1;
        a.answered = true;
    } else {
        a.style = style_place(style_id());
    }
    items.emplace_back(a);
}

// An undecided voice can be answered only while it is the last event; once something follows it, a
// plain line says it wasn't answered. A decision outside the three named ones is shown as not
// allowed.
void push_voice(std::vector<Event>& items, const ch::Voice& e, bool last) {
    const std::uint32_t chars = e.characters ? whole32(*e.characters) : 0;
    if (!e.decision) {
        if (last) {
            items.emplace_back(VoiceAsk{{}, {}, chars});
        } else {
            items.emplace_back(StepLine{"The paid voice was asked \u2014 not answered", Mark::NotDone});
        }
        return;
    }
    const auto& d = *e.decision;
    if (d == "reused") {
        items.emplace_back(StepLine{"Voice reused \u2014 nothing spent", Mark::Done});
    } else if (d == "allowed") {
        const std::string count = e.characters ? fmt::format("{}{} characters", SEP, chars) : std::string();
        items.emplace_back(
            StepLine{fmt::format("Voice allowed{}{}{}", SEP, e.voice.value_or("the voice"), count), Mark::Done});
    } else if (d == "uploaded") {
        items.emplace_back(StepLine{"Your own recording is the voice", Mark::Done});
    } else {
        items.emplace_back(StepLine{"The paid voice wasn't allowed", Mark::Stopped});
    }
}

// Reads "12 / 40 …" as 12 ÷ 40, clamped; 0 when it does not read.
// "7 / 8 parts · 88%": the parts done and of how many; none when the detail does not count them.
std::optional<std::pair<double, double>> parts_of(std::string_view detail) {
    const auto at = detail.find(" / ");
    if (at == std::string_view::npos) return std::nullopt;
    const auto read = [](std::string_view s) -> std::optional<double> {
        s = kavro_core::text::trim(s);
        double v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // from_chars also accepts "inf" and "nan", hence the check for a finite number besides the
        // one that the whole text was used.
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    };
    const auto done = read(detail.substr(0, at));
    auto rest = detail.substr(at + 3);
    rest = rest.substr(0, rest.find(' '));
    const auto total = read(rest);
    if (!done || !total || *total <= 0 || *done < 0) return std::nullopt;
    return std::pair{std::min(*done, *total), *total};
}

// A running step's card: its progress and its parts as the run's own detail counts them.
Working working_of(std::string title, std::string detail) {
    Working w{std::move(title), std::move(detail), 0, {}, 0, 0, true};
    // Reads the subtitle of the new card because detail has been moved into it and no longer holds
    // the text. When the text has no counts, progress, done and total stay 0.
    if (const auto parts = parts_of(w.subtitle)) {
        w.progress = static_cast<float>(parts->first / parts->second);
        w.done = whole32(parts->first);
        w.total = whole32(parts->second);
    }
    return w;
}

// Takes entries in either form, a bare text or an object with the text under key, falling back to
// its "thumb". A null or non-array list gives no pictures.
std::vector<Pic> pictures_of(const jv::Value* list, Pics& pics, std::string_view key) {
    std::vector<Pic> out;
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& e : list->get_array()) {
        // The limit counts the pictures put in, not the entries read, so entries without a text
        // don't use up a place. One that Pics can't resolve does: its empty Pic is added and
        // counted.
        if (out.size() >= 6) break;
        std::string_view text;
        if (e.is_string()) {
            text = e.get_string();
        } else if (const auto* o = obj(&e)) {
            text = str_at(o, key);
            if (text.empty()) text = str_at(o, "thumb");
        }
        if (!text.empty()) out.push_back(pics.add(text));
    }
    return out;
}

// The end card of a stopped run, and of a run the app closed on.
constexpr std::string_view STOPPED_TITLE = "You stopped the video";
constexpr std::string_view CLOSED_TITLE = "The app closed during the video";
constexpr std::string_view CLOSED_RUN = "The app closed before the video was made. Try again goes on.";

// Adds the card that belongs under a search or vision step, from the run's saved card data; other
// ids add nothing. It is called for each step after its status line, so the card lands directly
// below that line, and it returns without adding when the data has nothing to show.
void push_run_extras(std::vector<Event>& items, std::string_view id, const jv::Object* card, Pics& pics) {
    if (id == "search") {
        const auto* footage = obj_at(card, "footage");
        const auto total = whole_at(footage, "total");
        if (!total || *total <= 0) return;
        Found f;
        f.count = whole32(*total);
        std::vector<std::pair<std::string, std::string>> rows;
        if (const auto* counts = obj_at(footage, "counts")) {
            for (const auto& kv : *counts) {
                const auto n = jv::as_number(kv.value());
                // Sites with no finds, or with a number that isn't whole, are left out of the
                // rows, and so out of the site count in the subtitle, which is taken from the
                // rows.
                if (n && *n > 0 && std::trunc(*n) == *n) {
                    rows.emplace_back(std::string(kv.key()), fmt::format("{}", static_cast<std::uint64_t>(*n)));
                }
            }
        }
        // Sorted by site name so that the order doesn't depend on how the counts were stored. With
        // 2 rows and 14 parts the subtitle reads "2 sites · 14 parts".
        std::sort(rows.begin(), rows.end());
        const auto parts = num_at(footage, "parts").value_or(0);
        f.subtitle = fmt::format("{} site{}{}{} parts", rows.size(), plural(static_cast<double>(rows.size())), SEP,
                                 whole32(parts));
        f.rows = std::move(rows);
        f.pictures = pictures_of(footage->if_contains("found"), pics, "url");
        items.emplace_back(std::move(f));
    } else if (id == "vision") {
        const auto* check = obj_at(card, "check");
        if (check == nullptr || jv::flag_of(*check, "off")) return;
        const auto* verdicts = check->if_contains("verdicts");
        if (verdicts == nullptr || !verdicts->is_array() || verdicts->get_array().empty()) return;
        const auto& list = verdicts->get_array();
        Checking c;
        // The number of parts can be larger than the number of verdicts while a check is
        // incomplete: 12 verdicts for 40 parts, 9 of them strong, read "12 of 40 parts checked · 9
        // strong". If the number of parts isn't given, the verdicts stand for it.
        c.count = whole32(num_at(check, "parts").value_or(static_cast<double>(list.size())));
        const auto strong = std::count_if(list.begin(), list.end(), [](const jv::Value& v) {
            const auto* o = obj(&v);
            return o != nullptr && str_at(o, "tier") == "strong";
        });
        c.subtitle = fmt::format("{} of {} parts checked{}{} strong", list.size(), c.count, SEP, strong);
        c.pictures = pictures_of(verdicts, pics, "url");
        items.emplace_back(std::move(c));
    }
}

// Two facts steer each step: whether the run has written its end (open) and whether the chat is
// still working (chat_live). Only both together make the run live. An open run in a chat that
// isn't live was cut off, so its unfinished steps are shown as stopped and a failure card follows
// them.
void push_run(std::vector<Event>& items, const ch::Run& e, Pics& pics, bool chat_live) {
    // The known steps come first, in this order, whatever order the record holds them in; steps
    // with other ids follow in the record's own order, so none is dropped.
    static constexpr std::string_view FIXED[] = {"keywords", "voiceover", "search", "vision", "review", "timeline"};
    std::vector<std::string> ids;
    for (const auto id : FIXED) {
        if (e.steps.contains(id)) ids.emplace_back(id);
    }
    for (const auto& kv : e.steps) {
        const std::string_view k = kv.key();
        if (std::find(std::begin(FIXED), std::end(FIXED), k) == std::end(FIXED)) ids.emplace_back(k);
    }
    const bool open = !e.ended_at.has_value();
    const bool live = open && chat_live;
    const auto* card = obj(e.card ? &*e.card : nullptr);
    for (const auto& id : ids) {
        const auto* v = e.steps.if_contains(id);
        const std::string_view status = v != nullptr && v->is_string() ? std::string_view(v->get_string()) : "";
        // A status is a word with an optional detail after it: "done · 12 parts" splits into
        // "done" and "12 parts". Without a separator the whole status is the word and the detail
        // is empty. A step whose value isn't text has an empty word and goes to the last branch.
        const auto cut = status.find(SEP);
        const std::string_view word = status.substr(0, cut);
        std::string detail(cut == std::string_view::npos ? std::string_view() : status.substr(cut + SEP.size()));
        const std::string name(step_name(id));
        // Holds detail by reference, so the text put into it further down, just before the call,
        // is what the line shows.
        const auto line = [&](Mark mark) {
            items.emplace_back(StepLine{detail.empty() ? name : fmt::format("{}{}{}", name, SEP, detail), mark});
        };
        // A step still waiting in a live run gets no line yet, while one left over in an ended run
        // is listed as not done. In a run that was cut off this branch is skipped, and the step is
        // shown as stopped.
        if (word == "pending" && (live || !open)) {
            if (!open) items.emplace_back(StepLine{fmt::format("{}{}not done", name, SEP), Mark::NotDone});
        } else if (word == "cancelled") {
            line(Mark::Failed);
        } else if (word == "in-progress" && live) {
            items.emplace_back(working_of(std::string(step_long_name(id)), detail));
        } else {
            // The run itself writes "completed" for a finished step.
            const bool done = word == "done" || word == "complete" || word == "completed";
            Mark mark = Mark::Stopped;
            if (done) mark = Mark::Done;
            if (word == "error" || word == "failed") mark = Mark::Failed;
            if (word == "skipped") mark = Mark::NotDone;
            const bool known = done || word == "error" || word == "failed" || word == "skipped" || word == "stopped";
            // Only a word that says nothing about how the step ended gets this explanation, and
            // only when the run left no detail of its own to show.
            if (detail.empty() && !known) detail = "stopped when the app closed";
            line(mark);
        }
        push_run_extras(items, id, card, pics);
    }
    // A run the app closed on (quit while it worked, or ended some other way) never wrote its end: its card says the
    // app closed, that no video was made, and offers Try again as a stopped run does.
    if (open && !chat_live)
        items.emplace_back(Failure{std::string(CLOSED_TITLE), std::string(CLOSED_RUN), {"Try again"}});
    if (live && !e.activity.empty()) {
        // Saving the pictures isn't one of the run's steps, so its card is built from the newest
        // activity line. "Keeping the video's pictures · 3 of 12" gives the part "3 of 12" and a
        // progress of 0.25. If the numbers can't be read the card still appears, at 0.
        const std::string_view last = e.activity.back();
        if (last.starts_with("Keeping the video's pictures")) {
            const auto at = last.find(SEP);
            const std::string_view part = at == std::string_view::npos ? "" : last.substr(at + SEP.size());
            float progress = 0;
            if (const auto of = part.find(" of "); of != std::string_view::npos) {
                const auto read = [](std::string_view s) -> std::optional<double> {
                    s = kavro_core::text::trim(s);
                    double v = 0;
                    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                    // Unlike the reader in parts_of, this one lets text follow the number, so "12
                    // pictures" still reads as 12.
                    if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
                    (void)end;
                    return v;
                };
                const auto done = read(part.substr(0, of));
                const auto total = read(part.substr(of + 4));
                // The divisor is at least 1, so "0 of 0" gives 0 and not a division by zero.
                if (done && total) progress = static_cast<float>(*done / std::max(*total, 1.0));
            }
            items.emplace_back(Working{"Saving the video in its project",
                                       fmt::format("Its pictures and clips{}{}", SEP, part),
                                       progress,
                                       {},
                                       0,
                                       0,
                                       true});
        }
    }
}

// The voice of a run as its decision left it; empty when it made none.
std::string voice_said(const ch::Voice& e) {
    // An empty result is passed on as "no voice", which video_details turns into the "No
    // voiceover" row. That is the case for an undecided voice and for any decision other than the
    // three below.
    if (!e.decision) return {};
    const auto& d = *e.decision;
    if (d == "allowed") return e.voice.value_or("The paid voice");
    if (d == "uploaded") return e.voice.value_or("Your own recording");
    if (d == "reused") return "The earlier voice, reused";
    return {};
}

// The voice row of a video's details for a video made without a voice, and for one whose voiceover file is gone.
constexpr std::string_view NO_VOICEOVER = "No voiceover";
constexpr std::string_view VOICE_GONE = "Missing \u00b7 the video plays without one";

// Stock credits listed in a video's details; the rest are counted.
constexpr std::size_t CREDITS_LISTED = 6;

// The rows "Details" unfolds: the voice, the cuts, and who made the stock pictures and clips.
std::vector<std::pair<std::string, std::string>> video_details(
    const ch::Video& e, std::string_view voice, const std::set<std::pair<std::string, std::string>>& credits) {
    // The set of credits is ordered by source and then by maker, so makers from one site stand
    // together and each pair is counted once, however many cuts use it. With 8 credits, 6 get a
    // row and a last row says "and 2 more".
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("Voice", voice.empty() ? std::string(NO_VOICEOVER) : std::string(voice));
    std::string cuts = fmt::format("{} cuts{}{} lines", whole32(e.cuts), SEP, whole32(e.lines));
    if (e.weak > 0) cuts += fmt::format("{}{} weak", SEP, whole32(e.weak));
    rows.emplace_back("Cuts", std::move(cuts));
    rows.emplace_back("Stock credits", credits.empty() ? std::string("None") : fmt::format("{}", credits.size()));
    std::size_t listed = 0;
    for (const auto& [source, by] : credits) {
        if (listed++ == CREDITS_LISTED) break;
        rows.emplace_back(by, std::string(kavro_core::credits::site_name(source)));
    }
    if (credits.size() > CREDITS_LISTED)
        rows.emplace_back("", fmt::format("and {} more", credits.size() - CREDITS_LISTED));
    return rows;
}

void push_video(std::vector<Event>& items, const ch::Video& e, std::string_view title, std::string_view voice,
                Pics& pics) {
    Video v;
    // The cover is the first shot whose picture can be resolved, not simply the first shot; shots
    // without a url or without a usable picture are passed over. If none resolves, the card has no
    // cover.
    for (const auto& shot : e.shots) {
        const auto* o = obj(&shot);
        const auto url = str_at(o, "url");
        if (url.empty()) continue;
        if (const auto pic = pics.add(url)) {
            v.cover = pic;
            break;
        }
    }
    v.title = std::string(title);
    v.duration = kavro_core::format::length_text(e.duration);
    v.subtitle = fmt::format("Video{}{}{}{}{}{} cuts", SEP, v.duration, SEP, e.format, SEP, whole32(e.cuts));
    // Collected from all shots before the card is built, since the details need the whole set and
    // the Credits item at the end shows its size. A shot counts only when it names both its source
    // and its maker.
    std::set<std::pair<std::string, std::string>> credits;
    for (const auto& shot : e.shots) {
        const auto* o = obj(&shot);
        if (o == nullptr) continue;
        const auto source = jv::str_of(*o, "source");
        const auto by = jv::str_of(*o, "by");
        if (source && by) credits.emplace(std::string(*source), std::string(*by));
    }
    v.details = video_details(e, voice, credits);
    items.emplace_back(std::move(v));
    if (e.weak > 0) {
        WeakCuts w;
        for (std::size_t at = 0; at < e.shots.size(); ++at) {
            // At most three weak cuts are listed, in the order of the video, and the rest become a
            // number: with 5 weak and 3 listed, more is 2. cut keeps the place among all shots,
            // not among the weak ones.
            if (w.cuts.size() >= 3) break;
            const auto* o = obj(&e.shots[at]);
            if (o == nullptr || !jv::flag_of(*o, "weak")) continue;
            WeakCut c;
            c.cut = at;
            // The part is used as an index into the event's parts, so it has to be whole, not
            // negative and below their number before the cast. Otherwise the cut is listed without
            // its words.
            if (const auto part = whole_at(o, "part"); part && *part < static_cast<double>(e.parts.size())) {
                c.words = std::string(str_at(obj(&e.parts[static_cast<std::size_t>(*part)]), "words"));
            }
            c.reason = "Marked weak when the video was made";
            if (const auto url = str_at(o, "url"); !url.empty()) c.picture = pics.add(url);
            c.line = whole32(num_at(o, "line").value_or(0) + 1);
            if (!num_at(o, "line")) c.line = 1;
            c.usable = str_at(o, "tier") == "usable";
            w.cuts.push_back(std::move(c));
        }
        const double more = e.weak - static_cast<double>(w.cuts.size());
        // whole32 also turns a negative difference into 0, for a record that marks more shots as
        // weak than its weak count says.
        w.more = whole32(more);
        items.emplace_back(std::move(w));
    }
    if (!credits.empty()) items.emplace_back(Credits{static_cast<std::uint32_t>(credits.size())});
}

// What to do after a turn that ended without an answer, by its error code. An error that already sends the user to
// Settings → AI & keys is not told the same again.
std::string_view next_step(const std::optional<std::string>& code, std::string_view error) {
    // An absent code compares unequal to each text here, so it falls through to the general advice
    // at the end.
    if (code == "not-setup") {
        if (error.find("AI & keys") != std::string_view::npos) return "Then send the message again.";
        return "Set up an AI in Settings \u2192 AI & keys, then send the message again.";
    }
    if (code == "old-cli") return "Update it, then send the message again.";
    if (code == "limit") return "Wait until the limit resets, or choose another AI in the menu under the box.";
    return "Send the message again, or choose another AI in the menu under the box.";
}

// Why a reply stopped before it was done, and how to go on, by the reason its turn ended with: the owner's Stop, the
// AI's own limit of steps or time, or the app closing under it.
std::string_view stop_note(const std::optional<std::string>& reason) {
    // push_agent passes "closed" itself for a reply that was cut off while working. An absent or
    // unknown reason gets the general note, so a stopped reply is always explained.
    if (reason == "owner") return "You stopped the AI here. Send a message to go on.";
    if (reason == "limit") {
        return "The AI stopped at its own limit of steps or time. Ask it to continue, and it goes on from here.";
    }
    if (reason == "closed") return "This reply stopped when the app closed. Send the message again to go on.";
    return "The AI stopped before it was done. Send the message again to go on.";
}

// Builds the card in layers: the head names who answered and when, the foot counts actions and
// edits and adds the state, and the body is the reply's text followed by any note on why it ended.
// Citations are rewritten last, over the finished body. live tells a reply that is being written
// now from one that was still marked "working" when the app closed.
void push_agent(std::vector<Event>& items, std::size_t index, const ch::Agent& e, bool live) {
    AiReply r;
    const auto time = local_clock(e.started_at);
    const std::string model = e.model.empty() ? std::string("its own model") : e.model;
    // A reply no AI answered is signed by none.
    r.head = e.provider == ch::NO_PROVIDER ? std::string(NO_AI_ANSWERED)
                                           : fmt::format("{}{}{}", provider_label(e.provider), SEP, model);
    if (!time.empty()) r.head += fmt::format("{}{}", SEP, time);
    const double edits = e.edits ? std::trunc(*e.edits) : 0;
    r.foot = fmt::format("{} action{}{}{} edit{}", e.tools.size(), plural(static_cast<double>(e.tools.size())), SEP,
                         static_cast<std::int64_t>(edits), plural(edits));
    // A reply that stopped says why and how to go on, under whatever it said before it stopped; one the app's
    // closing cut off is still "working" in the file.
    std::string_view stopped;
    if (e.state == "stopped") {
        r.foot += fmt::format("{}stopped", SEP);
        stopped = stop_note(e.stop_reason);
    }
    if (e.state == "working") {
        r.foot += fmt::format("{}{}", SEP, live ? "answering\u2026" : "stopped when the app closed");
        if (!live) stopped = stop_note("closed");
    }
    std::string body(kavro_core::text::trim(e.text));
    // The blank line is put in only when the reply said something before it stopped, so a note
    // that stands alone doesn't start with empty space.
    if (!stopped.empty()) body = fmt::format("{}{}{}", body, body.empty() ? "" : "\n\n", stopped);
    // A turn that failed shows why, and what to do next, under whatever it said before the failure.
    if (e.state == "error") {
        r.failed = true;
        r.foot += fmt::format("{}no answer", SEP);
        const std::string error = e.error.value_or("The AI couldn't answer.");
        body = fmt::format("{}{}{} {}", body, body.empty() ? "" : "\n\n", error, next_step(e.error_code, error));
    }
    std::vector<std::size_t> order;
    r.body = cite(body, e.sources, order);
    for (const auto at : order) r.sources.emplace_back(e.sources[at].title, e.sources[at].url);
    // Undo is offered only for a reply that changed something and is no longer working; otherwise
    // the key stays unset.
    if (e.edits && *e.edits > 0 && e.state != "working") r.undo_key = e.turn;
    r.undone = e.undone.value_or(false);
    r.tools = e.tools;
    // Keeps the place of the event in the record, not in the items. The two differ, because one
    // event can add several items or none.
    r.index = index;
    items.emplace_back(std::move(r));
}

void push_lyric_run(std::vector<Event>& items, const ch::LyricRun& e) {
    static constexpr std::string_view NAMES[] = {"Song", "Voice", "Words", "Plan", "Render"};
    const auto* card = obj(&e.card);
    const auto* steps = card != nullptr ? card->if_contains("steps") : nullptr;
    if (steps == nullptr || !steps->is_array()) return;
    std::size_t n = 0;
    // Steps carry no names here, so they are named by position. n goes up before any step is
    // skipped, which keeps the later names on their own steps; a sixth step or later is just
    // "Step".
    for (const auto& s : steps->get_array()) {
        const std::string_view name = n < 5 ? NAMES[n] : "Step";
        ++n;
        const auto* o = obj(&s);
        const auto status = str_at(o, "status");
        Mark mark = Mark::Stopped;
        if (status == "done") mark = Mark::Done;
        if (status == "failed") mark = Mark::Failed;
        if (status == "waiting") {
            // A waiting step is left out as long as the run hasn't ended or is itself waiting,
            // since it may still be done. After the end it is listed as not done.
            if (!e.ended_at || e.waiting) continue;
            mark = Mark::NotDone;
        }
        const auto note = o != nullptr ? jv::str_of(*o, "note") : std::nullopt;
        items.emplace_back(StepLine{note ? fmt::format("{}{}{}", name, SEP, *note) : std::string(name), mark});
    }
}

}  // namespace

// Gives the index of a picture in sources, the same one each time the same text is added. Only
// successes are remembered, so a text that gave nothing is tried again on the next call and may
// resolve once the folder is set or a copy is kept. Sources must only be added at the end, since
// indexes already handed out point into them.
Pic Pics::add(std::string_view text) {
    if (const auto it = seen.find(text); it != seen.end()) return it->second;
    Source source;
    if (text.size() > 4 && text.starts_with("data:")) {
        source = {Source::Kind::DataUrl, std::string(text)};
    } else if (text.starts_with("https://") || text.starts_with("http://")) {
        // A picture on the web shows through the copy the project keeps of it (a made video keeps its cuts'
        // pictures); nothing is fetched here.
        if (!folder) return std::nullopt;
        const auto file = kavro_core::media_files::kept(*folder, text);
        if (!file) return std::nullopt;
        source = {Source::Kind::File, file->string()};
    } else {
        if (!folder || text.empty()) return std::nullopt;
        // A picture of the project: a relative path inside its folder, never a way out of it.
        const std::filesystem::path rel(text);
        // Refuses absolute paths, since joining one to the folder with / would drop the folder,
        // and texts with another scheme than those handled above.
        if (rel.is_absolute() || text.find("://") != std::string_view::npos) return std::nullopt;
        // Any ".." part is refused, even where the path as a whole would end up inside the folder,
        // as in "a/../b.jpg".
        for (const auto& part : rel) {
            if (part == "..") return std::nullopt;
        }
        static constexpr std::string_view PICTURE[] = {".jpg", ".jpeg", ".png", ".webp",
                                                       ".gif", ".bmp",  ".tif", ".tiff"};
        std::string ext = rel.extension().string();
        // The lambda takes an unsigned char because tolower is undefined for negative values,
        // which a plain char can have for bytes outside ASCII. Thanks to this step "A.JPG" is
        // accepted too.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (std::find(std::begin(PICTURE), std::end(PICTURE), ext) == std::end(PICTURE)) return std::nullopt;
        source = {Source::Kind::File, (*folder / rel).string()};
    }
    sources.push_back(std::move(source));
    seen.emplace(std::string(text), sources.size() - 1);
    return sources.size() - 1;
}

// An unknown id is returned as it came, as a view of the caller's text, so the result must not
// outlive that text. push_run copies it into a string at once.
std::string_view step_name(std::string_view id) {
    if (id == "keywords") return "Parts";
    if (id == "voiceover") return "Voice";
    if (id == "search") return "Footage";
    if (id == "vision") return "Picture check";
    if (id == "review") return "Review";
    if (id == "timeline") return "Cuts";
    return id;
}

std::string_view step_long_name(std::string_view id) {
    if (id == "search") return "Footage from Pexels and Pixabay";
    if (id == "vision") return "Checking footage";
    if (id == "review") return "Watching the video";
    if (id == "voiceover") return "Voiceover with word timings";
    if (id == "keywords") return "Parts of every line";
    if (id == "timeline") return "Cuts on the words";
    return id;
}

// Gives the style's place counted from 1: "explainer" is 1 and "reel" is 11. An id that isn't in
// the table gives 0, while no id at all gives 11, the same as "reel". The loop bound and the 11
// have to follow the table's length.
std::uint8_t style_place(std::optional<std::string_view> id) {
    static constexpr std::string_view TABLE[] = {"explainer", "map",    "archival",   "truecrime", "horror", "money",
                                                 "tech",      "nature", "motivation", "kids",      "reel"};
    if (!id) return 11;
    for (std::uint8_t i = 0; i < 11; ++i) {
        if (*id == TABLE[i]) return static_cast<std::uint8_t>(i + 1);
    }
    return 0;
}

namespace {

// Which of the thread's videos (counted from 0) the project holds now: the newest whose length and cuts are the
// project's, since a restore may have put an earlier one back; the newest when none is, or the project's figures
// aren't known (an edit since changed them).
std::optional<std::size_t> video_in_place(const ch::ChatRecord& record, const std::optional<ProjectInfo>& project) {
    std::optional<std::size_t> newest;
    std::optional<std::size_t> same;
    std::size_t n = 0;
    for (const auto& event : record.events) {
        const auto* video = std::get_if<ch::Video>(&event);
        if (video == nullptr) continue;
        // Lengths are compared as the text shown to the user, so differences too small to appear
        // there don't matter; the cuts must be equal exactly. The loop goes on after a match, so
        // of several equal videos the last one wins.
        if (project && project->clips &&
            kavro_core::format::length_text(video->duration) == kavro_core::format::length_text(project->seconds) &&
            video->cuts == static_cast<double>(*project->clips)) {
            same = n;
        }
        newest = n++;
    }
    return same ? same : newest;
}

// The thread's project holds one of its videos, `in_place`: each card of another says so, since opening the project
// opens that one. An earlier one was replaced by a video below; a later one by the earlier video a restore put back.
// When the project's voiceover file is gone (`voice_gone`), the card in place names no voice it no longer plays.
void mark_in_place(std::vector<Event>& items, std::optional<std::size_t> in_place, bool voice_gone) {
    // Counts the video cards only, in the order of the thread. push_video adds exactly one card
    // per video event, so this n matches the one video_in_place counted; that must stay so, or the
    // wrong cards are marked.
    std::size_t n = 0;
    for (auto& item : items) {
        auto* video = std::get_if<Video>(&item);
        if (video == nullptr) continue;
        // With three videos and the first one in place, the second and third read "a restore of
        // the video above"; with the third in place, the first two read "the video below". The
        // subtitle is overwritten whole, which is why the length is put in again.
        if (in_place && n != *in_place) {
            video->subtitle = fmt::format("Replaced by {}{}{}{}kept as a restore point",
                                          n < *in_place ? "the video below" : "a restore of the video above", SEP,
                                          video->duration, SEP);
        } else if (in_place && voice_gone) {
            for (auto& [label, value] : video->details) {
                // A video that was made without a voice keeps its "No voiceover" row, as nothing
                // of it is missing.
                if (label == "Voice" && value != NO_VOICEOVER) value = VOICE_GONE;
            }
        }
        ++n;
    }
}

}  // namespace

// The branch is chosen at compile time by the event's type, and a type with no branch would add
// nothing without any error, so a new event needs its own here. live is about the whole chat and
// decides how runs look; live_turn is the index of the one reply being written, and when it is
// empty no reply counts as live. last makes texts and voice questions answerable.
void push_event(std::vector<Event>& items, std::size_t index, const ch::ChatEvent& event, std::string_view title,
                Pics& pics, bool live, bool last, std::string_view voice, std::optional<std::size_t> live_turn) {
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ch::User>) {
                push_user(items, e);
            } else if constexpr (std::is_same_v<T, ch::AiText>) {
                push_text(items, e, last);
            } else if constexpr (std::is_same_v<T, ch::Questions>) {
                push_questions(items, e);
            } else if constexpr (std::is_same_v<T, ch::Trailer>) {
                const auto* m = obj(&e.music);
                const auto kind = str_at(m, "kind");
                const std::uint8_t music = kind == "file" ? 1 : kind == "library" ? 2 : 0;
                items.emplace_back(item::Trailer{music, whole32(static_cast<double>(e.seconds)), e.decided});
            } else if constexpr (std::is_same_v<T, ch::Hook>) {
                items.emplace_back(Said{"The first line, to hook them:", e.line});
            } else if constexpr (std::is_same_v<T, ch::Voice>) {
                push_voice(items, e, last);
            } else if constexpr (std::is_same_v<T, ch::Run>) {
                push_run(items, e, pics, live);
            } else if constexpr (std::is_same_v<T, ch::Video>) {
                push_video(items, e, title, voice, pics);
            } else if constexpr (std::is_same_v<T, ch::Error>) {
                // An error of a stopped run is titled as such even when it names a step; only then
                // does the voiceover step get its own title.
                const std::string_view title = e.stopped.value_or(false)          ? STOPPED_TITLE
                                               : e.step && *e.step == "voiceover" ? "The voice wasn't made"
                                                                                  : "Something went wrong";
                items.emplace_back(Failure{std::string(title), e.message, {"Try again"}});
            } else if constexpr (std::is_same_v<T, ch::Review>) {
                if (e.state == "done") {
                    items.emplace_back(StepLine{
                        fmt::format("Review & fix{}{} cuts changed", SEP, whole32(e.changed.value_or(0))), Mark::Done});
                } else if (e.state == "failed") {
                    items.emplace_back(StepLine{
                        fmt::format("Review & fix failed{}", e.error ? fmt::format("{}{}", SEP, *e.error) : ""),
                        Mark::Failed});
                } else {
                    items.emplace_back(StepLine{"Review & fix stopped", Mark::Stopped});
                }
            } else if constexpr (std::is_same_v<T, ch::Agent>) {
                push_agent(items, index, e, live_turn == index);
            } else if constexpr (std::is_same_v<T, ch::LyricSettings>) {
                item::LyricSettings s;
                if (e.part) s.answer = *e.part == "whole" ? 1 : *e.part == "choose" ? 2 : 0;
                items.emplace_back(s);
            } else if constexpr (std::is_same_v<T, ch::LyricLines>) {
                item::LyricLines l;
                for (const auto& line : e.lines) {
                    // A line without an end gets its start as the end, so it has no length rather
                    // than an unset one.
                    l.lines.push_back(
                        {static_cast<float>(line.start), static_cast<float>(line.end.value_or(line.start)), line.text});
                }
                if (e.pick) l.chosen = std::pair{whole32(e.pick->first), whole32(e.pick->last)};
                items.emplace_back(std::move(l));
            } else if constexpr (std::is_same_v<T, ch::LyricRun>) {
                push_lyric_run(items, e);
            } else if constexpr (std::is_same_v<T, ch::LyricVideo>) {
                // Shows how many of the checked words were in time: 40 checked and 3 out give 37.
                items.emplace_back(item::LyricVideo{e.title, kavro_core::format::length_text(e.duration),
                                                    whole32(e.sync.checked - e.sync.out)});
            }
        },
        event);
}

Thread events_live(const ch::ChatRecord& record, const std::optional<ProjectInfo>& project, Pics& pics, bool live,
                   std::optional<std::size_t> live_turn) {
    Thread t;
    if (project) {
        // Has to come before the loop over the events: Pics needs the folder to find pictures of
        // the project and kept copies of web pictures.
        if (project->folder) pics.folder = *project->folder;
        const std::string base = project->seconds > 0
                                     ? fmt::format("Video{}{}", SEP, kavro_core::format::length_text(project->seconds))
                                     : "No video yet";
        // When the project has the chat's own title, apart from ASCII case and blanks at the ends,
        // its name is left out of the subtitle, as the title already says it.
        const bool same = same_ascii_case(kavro_core::text::trim(record.title), kavro_core::text::trim(project->name));
        t.header.subtitle = same ? base : fmt::format("{}{}{}", project->name, SEP, base);
        t.header.in_project = true;
    } else {
        t.header.subtitle = "Not in a project";
    }
    t.header.title = record.title;
    std::string voice;
    // A video's card is named after the script it was made from: the thread's first script by the chat's title
    // (which it was named from, or renamed to), each later one by its own first words.
    std::string video_title = record.title;
    bool scripted = false;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        // An undecided voice leaves the earlier one in force. A decided one replaces it, also with
        // an empty text when the voice was refused, so the next video is listed without a
        // voiceover.
        if (const auto* v = std::get_if<ch::Voice>(&record.events[i]); v != nullptr && v->decision) {
            voice = voice_said(*v);
        }
        if (const auto* u = std::get_if<ch::User>(&record.events[i]); u != nullptr && u->script) {
            // exchange returns the old value, so the first script only sets the flag and the title
            // stays the chat's; from the second script on the title is made from the script. It is
            // set before push_event, and holds for the videos that follow until the next script.
            if (std::exchange(scripted, true)) video_title = kavro_run::files::chat_title_for(*u->script);
        }
        push_event(t.items, i, record.events[i], video_title, pics, live, i + 1 == record.events.size(), voice,
                   live_turn);
    }
    // Done after the loop because whether a video is the one in place can depend on videos that
    // come later in the thread.
    mark_in_place(t.items, video_in_place(record, project), project && project->voice_gone);
    return t;
}

// Returns a normal Thread with one failed line, so it can be shown in the same way as a chat that
// was read.
Thread unreadable() {
    Thread t;
    t.header.title = "This chat can't be read";
    t.header.subtitle = "It was changed or removed since the list was read";
    t.items.emplace_back(StepLine{
        "This chat can't be read \u2014 it was changed or removed. Refresh the list in All projects.", Mark::Failed});
    return t;
}

}  // namespace kavro_editor::chat::real_chat
