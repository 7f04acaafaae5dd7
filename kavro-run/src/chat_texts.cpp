/*
 * Builds chat replies as JSON objects that carry one message in two forms: a list of keyed entries
 * with their parameters, and one finished English text. The reply builders fill both forms from
 * the same values and end in `said`, so a change to one form has to be matched in the other. Two
 * further helpers cut a short quote and a chat title out of a longer text, with limits counted in
 * UTF-16 units. Nothing is shared between calls, and no order of calls is needed.
 */
#include <kavro_core/text.h>
#include <kavro_core/utf8.h>
#include <kavro_run/files.h>
#include <kavro_run/js.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

namespace kavro_run::files {

namespace bj = boost::json;

// ---- Chat texts ---------------------------------------------------------------------------------------------------

bj::object said(bj::array says, std::string text) {
    bj::object o;
    o["type"] = "ai-text";
    o["text"] = std::move(text);
    o["says"] = std::move(says);
    return o;
}

bj::object intro_says(std::uint64_t words, std::uint64_t lines, std::string_view first) {
    // Speaking time at 150 words a minute, rounded to the nearest second: 375 words give 150, 100
    // give 40, and a single word (0.4 s) gives 0.
    const auto seconds = static_cast<std::uint64_t>(std::floor(static_cast<double>(words) / 150.0 * 60.0 + 0.5));
    const std::string quote = fmt::format("\n\n> {}", first);
    bj::array says;
    says.push_back(bj::object{{"key", "chat.say.intro"},
                              {"params", bj::object{{"lines", lines}, {"words", words}, {"seconds", seconds}}}});
    // The quote has no key, only literal text, since it is the script's own words; the same string
    // also ends the plain text.
    says.push_back(bj::object{{"text", quote}});
    return said(std::move(says), fmt::format("Got the script \u2014 {} lines, {} words, about {} seconds.{}", lines,
                                             words, seconds, quote));
}

bj::object plain_says(std::string_view key, const bj::value& params) {
    bj::object entry;
    entry["key"] = key;
    if (!params.is_null()) entry["params"] = params;
    // Reads a parameter only when it is a JSON string. A missing one, a number or a null `params`
    // gives "", so counts such as "words" have to arrive already formatted as strings.
    const auto param = [&](std::string_view name) -> std::string {
        const auto* o = params.if_object();
        const auto* v = o ? o->if_contains(name) : nullptr;
        return v && v->is_string() ? std::string(v->get_string()) : std::string();
    };
    // Stays empty for a key not listed below; the reply then still carries the key and its
    // parameters.
    std::string text;
    if (key == "chat.say.overLimit") {
        text = fmt::format("The script has {} words \u2014 up to 5,000 words work. Shorten it and send it again.",
                           param("words"));
    } else if (key == "chat.say.replacesVideo") {
        text =
            "This chat has made a video already: the new one takes its place in the project, and the one there now "
            "stays a restore point (Restore points on the project\u2019s menu).";
    } else if (key == "chat.say.voiceSaved") {
        text = "The voice is already made \u2014 nothing is spent again.";
    } else if (key == "chat.say.missingKeys") {
        text = fmt::format("Add the {} API key in Settings \u203a AI & keys, then press Continue.", param("names"));
    } else if (key == "chat.say.noKeywordAi") {
        text = fmt::format(
            "No AI is set up for the parts ({}). Set one up in Settings \u203a AI & keys, then press Continue.",
            param("chosen"));
    } else if (key == "chat.say.nothingSpent") {
        text = "Nothing was spent. To go on, pick the voice again \u2014 or upload your own recording there.";
    }
    return said(bj::array{std::move(entry)}, std::move(text));
}

bj::object done_says(const bj::value& card, std::span<const std::string> unkept) {
    const auto* o = card.if_object();
    std::uint64_t seconds = 0;
    if (const auto* d = o ? o->if_contains("duration") : nullptr; d && d->is_number()) {
        const double x = std::floor(d->to_number<double>() + 0.5);
        // The cast is made only for a positive finite value, because converting NaN, infinity or a
        // negative double to an unsigned integer is undefined. A duration of 12.5 shows as 13, a
        // negative one as 0.
        if (x > 0 && std::isfinite(x)) seconds = static_cast<std::uint64_t>(x);
    }
    const auto count = [&](std::string_view key) -> std::uint64_t {
        const auto* v = o ? o->if_contains(key) : nullptr;
        if (v == nullptr) return 0;
        // JSON integers may be held as signed or unsigned, so both are accepted; a negative
        // number, a fraction or any other type counts as 0.
        if (v->is_uint64()) return v->get_uint64();
        if (v->is_int64() && v->get_int64() >= 0) return static_cast<std::uint64_t>(v->get_int64());
        return 0;
    };
    const std::uint64_t cuts = count("cuts");
    const std::uint64_t weak = count("weak");
    bj::array says;
    says.push_back(bj::object{{"key", "chat.say.done"}, {"params", bj::object{{"seconds", seconds}, {"cuts", cuts}}}});
    if (weak > 0) says.push_back(bj::object{{"key", "chat.say.doneWeak"}, {"params", bj::object{{"count", weak}}}});
    std::string text = fmt::format("The video is ready \u2014 {} seconds, {} cuts", seconds, cuts);
    if (weak == 1) {
        text += " \u00b7 1 weak cut (amber in the editor)";
    } else if (weak > 1) {
        text += fmt::format(" \u00b7 {} weak cuts (amber in the editor)", weak);
    }
    if (!unkept.empty()) {
        std::vector<std::string> makers;
        // `unkept` has one entry per cut, so names repeat. Each is listed once, in order of first
        // appearance, while the count stays that of the cuts: A, A, B reads "3 cuts … A, B".
        for (const auto& m : unkept) {
            if (std::find(makers.begin(), makers.end(), m) == makers.end()) makers.push_back(m);
        }
        const std::string more =
            unkept.size() == 1
                ? fmt::format(" \u00b7 1 cut couldn\u2019t be kept on this computer and shows black: {}",
                              fmt::join(makers, ", "))
                : fmt::format(" \u00b7 {} cuts couldn\u2019t be kept on this computer and show black: {}",
                              unkept.size(), fmt::join(makers, ", "));
        says.push_back(bj::object{{"text", more}});
        text += more;
    }
    return said(std::move(says), std::move(text));
}

// The text up to the first line break (left out) or the first sentence end (kept). An empty
// script, or one that starts with a line break, gives "".
std::string first_line(std::string_view script) {
    std::size_t end = script.size();
    std::size_t at = 0;
    while (at < script.size()) {
        const auto d = kavro_core::utf8::decode(script, at);
        if (d.c == U'\n') {
            end = at;
            break;
        }
        if (d.c == U'.' || d.c == U'!' || d.c == U'?') {
            // A mark ends the sentence only before white space or the end of the script, so "3.5
            // million" runs on and "Wait... what" stops after the third dot.
            if (d.next >= script.size() || js::is_space(kavro_core::utf8::decode(script, d.next).c)) {
                end = d.next;
                break;
            }
        }
        at = d.next;
    }
    const std::string_view line = script.substr(0, end);
    if (kavro_core::text::utf16_length(line) <= 300) return std::string(line);
    return js::slice16(line, 300) + "\u2026";
}

// The first six words joined by single spaces, so line breaks and runs of spaces vanish; a text
// without words gets the fixed title.
std::string chat_title_for(std::string_view text) {
    const auto words = js::words(text);
    std::string joined;
    for (std::size_t i = 0; i < words.size() && i < 6; ++i) {
        if (i > 0) joined += ' ';
        joined += words[i];
    }
    std::string cut = js::slice16(joined, 200);
    return cut.empty() ? std::string("New chat") : cut;
}

}  // namespace kavro_run::files
