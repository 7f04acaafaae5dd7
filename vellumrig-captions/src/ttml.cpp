/*
 * Writes a caption document as TTML or DFXP text, built in one string from top to bottom. A first
 * pass over the cues gathers their ids, a second gives every distinct speaker an agent id that
 * none of them uses, and only then are the head and the paragraphs written. Each paragraph takes
 * its times from the frame or clock formatter and its body from a converter that turns loosely
 * nested SubRip-style tags into properly nested spans. Text passes through one XML escaper, and
 * the caller's rate sets both the header attributes and the form of the times, so the two have to
 * agree.
 */
#include "vellumrig_captions/ttml.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "detail/text.h"
#include "vellumrig_captions/srt.h"

namespace vellumrig_captions::ttml {
namespace {

using vellumrig_time::saturate;
using vellumrig_time::TICKS_PER_SECOND;

constexpr std::string_view NS_TT = "http://www.w3.org/ns/ttml";
constexpr std::string_view NS_PARAMETER = "http://www.w3.org/ns/ttml#parameter";
constexpr std::string_view NS_STYLING = "http://www.w3.org/ns/ttml#styling";
constexpr std::string_view NS_METADATA = "http://www.w3.org/ns/ttml#metadata";
constexpr std::string_view PROFILE_TTML = "http://www.w3.org/ns/ttml/profile/imsc1/text";
constexpr std::string_view PROFILE_DFXP = "http://www.w3.org/ns/ttml/profile/dfxp-presentation";

// Fixed lines that finish the head and open the body. They close the head element, so agents must
// be written before them, and they use the ids s1 and r1, which write reserves.
constexpr std::string_view HEAD_REST[] = {
    "    <styling>",
    "      <style xml:id=\"s1\" tts:color=\"white\" tts:fontFamily=\"proportionalSansSerif\" tts:fontSize=\"100%\" "
    "tts:textAlign=\"center\"/>",
    "    </styling>",
    "    <layout>",
    "      <region xml:id=\"r1\" tts:origin=\"10% 10%\" tts:extent=\"80% 80%\" tts:displayAlign=\"after\"/>",
    "    </layout>",
    "  </head>",
    "  <body region=\"r1\" style=\"s1\">",
    "    <div>",
};

bool alphabetic(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0; }

bool numeric(UChar32 c) {
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Whether an id can stand in xml:id: a letter or underscore, then also digits, hyphens and dots.
// Empty, malformed or colon-bearing ids fail, and so does a plain number such as "12".
bool valid_id(std::string_view id) {
    const auto n = static_cast<std::int32_t>(id.size());
    std::int32_t i = 0;
    bool first = true;
    while (i < n) {
        UChar32 c = 0;
        U8_NEXT(id.data(), i, n, c);
        if (c < 0) return false;
        const bool ok =
            first ? alphabetic(c) || c == '_' : alphabetic(c) || numeric(c) || c == '-' || c == '.' || c == '_';
        if (!ok) return false;
        first = false;
    }
    return !first;
}

// The bold, italic and underline tags of a cue's text as nested spans; line feeds as line breaks.
std::string converted(std::string_view text) {
    std::string out;
    // The attributes of the spans now open, outermost last out. Its size is always the number of
    // closing tags still owed.
    std::vector<std::string_view> open;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '<') {
            const std::size_t close = text.find('>', i + 1);
            // A bracket with no '>' after it is text, so it is escaped and the scan goes on with
            // the next character.
            if (close == std::string_view::npos) {
                out += "&lt;";
                ++i;
                continue;
            }
            std::string content(detail::trim(text.substr(i + 1, close - i - 1)));
            std::transform(content.begin(), content.end(), content.begin(),
                           [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; });
            i = close + 1;
            const bool closing = !content.empty() && content.front() == '/';
            std::string name = closing ? std::string(detail::trim(std::string_view(content).substr(1))) : content;
            if (!closing) {
                const auto space = std::find_if(name.begin(), name.end(), [](char ch) {
                    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
                });
                // Cuts an opening tag at its first white space, so "b class=x" counts as "b".
                name.erase(space, name.end());
            }
            std::string_view attribute;
            if (name == "b") attribute = "tts:fontWeight=\"bold\"";
            if (name == "i") attribute = "tts:fontStyle=\"italic\"";
            if (name == "u") attribute = "tts:textDecoration=\"underline\"";
            // Other tags vanish from the output while the text between them stays.
            if (attribute.empty()) continue;
            if (!closing) {
                out += fmt::format("<span {}>", attribute);
                open.push_back(attribute);
                continue;
            }
            const auto found = std::find(open.rbegin(), open.rend(), attribute);
            // A closing tag whose style isn't open is dropped; writing it would close some other
            // span.
            if (found == open.rend()) continue;
            // How many spans must close to reach the innermost one of this style, that one
            // included.
            const auto k = static_cast<std::size_t>(found - open.rbegin()) + 1;
            // Copied before the stack shrinks. XML can't close an outer span alone: for
            // "<b>x<i>y</b>z</i>", the </b> finds k = 2, closes both spans and opens the italic
            // one again for "z".
            const std::vector<std::string_view> above(open.end() - static_cast<std::ptrdiff_t>(k - 1), open.end());
            open.resize(open.size() - k);
            for (std::size_t j = 0; j < k; ++j) out += "</span>";
            for (const auto a : above) {
                out += fmt::format("<span {}>", a);
                open.push_back(a);
            }
        } else if (c == '\n') {
            out += "<br/>";
            ++i;
        } else if (const auto entity = c == '&' ? plain::entity_at(text.substr(i)) : std::nullopt) {
            // The cue's text holds "<" and "&" as references: the character is written, escaped for XML.
            out += esc(entity->text);
            i += entity->size;
        } else {
            // Going byte by byte is fine for UTF-8, as esc alters ASCII characters only and copies
            // the bytes of longer ones.
            out += esc(text.substr(i, 1));
            ++i;
        }
    }
    // Tags the cue never closed are closed here, so the paragraph stays well formed.
    for (std::size_t j = 0; j < open.size(); ++j) out += "</span>";
    return out;
}

}  // namespace

// Works in a single pass over the input, so the ampersands it writes are not escaped again. Quotes
// are covered too, which lets the result stand in attribute values.
std::string esc(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// The cue's own id if XML allows it, else one made from its position: index 0 gives "c1". write
// calls it twice per cue and relies on getting the same answer.
std::string cue_id(const Cue& cue, std::size_t index) {
    if (cue.id && valid_id(*cue.id)) return *cue.id;
    return fmt::format("c{}", index + 1);
}

// A frame count is used only where it states the tick exactly. At 25 frames a second, 1 s gives
// "25f", but 0.05 s falls between frames 1 and 2 and is written as clock time, so nothing is
// rounded to a frame.
std::string time_expr(Tick t, std::optional<FrameRate> rate) {
    if (rate) {
        const FrameRate r = rate->or_default();
        const __int128 p = static_cast<__int128>(t) * r.num;
        const __int128 d = static_cast<__int128>(r.den) * TICKS_PER_SECOND;
        __int128 n = p / d;
        if (p % d != 0 && p < 0) --n;  // floor, not toward zero
        const std::int64_t frame = saturate(n);
        if (r.tick_of(frame) == t) return fmt::format("{}f", frame);
    }
    return clock_text(t, '.');
}

std::string write(const Document& doc, Flavour flavour, std::optional<FrameRate> rate, std::string_view language) {
    // Without a rate, DFXP gets no frame rate attributes and all its times are clock times.
    if (flavour == Flavour::Dfxp) rate.reset();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += fmt::format(R"(<tt xmlns="{}" xmlns:ttp="{}" xmlns:tts="{}" xmlns:ttm="{}")", NS_TT, NS_PARAMETER,
                       NS_STYLING, NS_METADATA);
    out += fmt::format(R"( ttp:profile="{}" ttp:timeBase="media")",
                       flavour == Flavour::Dfxp ? PROFILE_DFXP : PROFILE_TTML);
    if (rate) {
        // The same fallback as in time_expr, so the declared rate is the one the frame counts were
        // made with.
        const FrameRate r = rate->or_default();
        const std::int64_t n = r.nominal();
        out += fmt::format(R"( ttp:frameRate="{}")", n);
        // The multiplier is the true rate over the nominal one. For 30,000/1,001 that is 30,000
        // over 30,030, reduced by 30 to "1000 1001"; for 25/1 it is 1 and the attribute is left
        // out.
        const __int128 b = static_cast<__int128>(r.den) * n;
        // gcd over 128 bits: den × n can pass the 64-bit range for absurd rates.
        __int128 x = r.num, y = b;
        while (y != 0) x = std::exchange(y, x % y);
        // At least 1, so the divisions below can't divide by zero.
        const __int128 g = std::max<__int128>(x < 0 ? -x : x, 1);
        if (r.num / g != 1 || b / g != 1)
            out += fmt::format(R"( ttp:frameRateMultiplier="{} {}")", saturate(r.num / g), saturate(b / g));
    }
    out += fmt::format(" xml:lang=\"{}\">\n", esc(language.empty() ? "en" : language));

    std::set<std::string> used{"s1", "r1"};
    // All cue ids are gathered before an agent is named, since an id further down could clash as
    // well. If a cue is called "agent1", the first speaker becomes "agent1_".
    for (std::size_t i = 0; i < doc.cues.size(); ++i) used.insert(cue_id(doc.cues[i], i));
    std::map<std::string, std::string> agent_of;
    // Keeps speakers in order of first appearance for the head; the map, sorted by name, serves
    // lookups only.
    std::vector<std::pair<std::string, std::string>> agents;
    for (const Cue& cue : doc.cues) {
        if (!cue.speaker || agent_of.contains(*cue.speaker)) continue;
        std::string id = fmt::format("agent{}", agents.size() + 1);
        while (used.contains(id)) id += "_";
        used.insert(id);
        agent_of[*cue.speaker] = id;
        agents.emplace_back(*cue.speaker, id);
    }

    out += "  <head>\n";
    // A raw carriage return would be read back as a line feed by an XML parser, hence the
    // character reference. It is put in after esc, which would otherwise escape its ampersand.
    for (const auto& [speaker, id] : agents)
        out += fmt::format(R"(    <ttm:agent xml:id="{}" type="other"><ttm:name type="full" xml:space="preserve">{})"
                           "</ttm:name></ttm:agent>\n",
                           id, detail::replace_all(esc(speaker), "\r", "&#13;"));
    for (const auto line : HEAD_REST) out.append(line).push_back('\n');
    for (std::size_t i = 0; i < doc.cues.size(); ++i) {
        const Cue& cue = doc.cues[i];
        // at can't fail, as the loop above gave each speaker in the document an agent.
        const std::string who =
            cue.speaker ? fmt::format(R"( ttm:role="x-speaker" ttm:agent="{}")", agent_of.at(*cue.speaker)) : "";
        // The text goes in as it is, because converted has already escaped it and its spans must
        // remain markup.
        out += fmt::format("      <p xml:id=\"{}\" begin=\"{}\" end=\"{}\"{}>{}</p>\n", esc(cue_id(cue, i)),
                           time_expr(cue.start, rate), time_expr(cue.end, rate), who, converted(cue.text));
    }
    out += "    </div>\n  </body>\n</tt>\n";
    return out;
}

}  // namespace vellumrig_captions::ttml
