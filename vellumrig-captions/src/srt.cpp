#include "vellumrig_captions/srt.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "detail/text.h"

namespace vellumrig_captions::srt {

std::string write(const Document& doc) {
    std::string out;
    std::size_t n = 0;
    for (const Cue& cue : doc.cues) {
        out += fmt::format("{}\n{} --> {}\n", ++n, clock_text(cue.start, ','), clock_text(cue.end, ','));
        // A blank line would end the cue early for a reader.
        for (const std::string_view line : detail::lines(cue.text))
            if (!detail::trim(line).empty()) out.append(line).push_back('\n');
        out.push_back('\n');
    }
    return out;
}

}  // namespace vellumrig_captions::srt

namespace vellumrig_captions::plain {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> ENTITIES{{
    {"amp;", "&"},
    {"lt;", "<"},
    {"gt;", ">"},
    {"nbsp;", "\u00A0"},
    {"quot;", "\""},
    {"apos;", "'"},
    {"lrm;", "\u200E"},
    {"rlm;", "\u200F"},
}};

}  // namespace

std::string plain_text(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r') {
            ++i;
        } else if (c == '<' && text.find('>', i + 1) != std::string_view::npos) {
            i = text.find('>', i + 1) + 1;
        } else if (c == '{' && i + 1 < text.size() && text[i + 1] == '\\') {
            const std::size_t close = text.find('}', i + 2);
            if (close != std::string_view::npos) {
                i = close + 1;
            } else {
                out.push_back('{');
                ++i;
            }
        } else if (c == '&') {
            const std::string_view rest = text.substr(i + 1);
            bool found = false;
            for (const auto& [name, value] : ENTITIES) {
                if (rest.starts_with(name)) {
                    out.append(value);
                    i += 1 + name.size();
                    found = true;
                    break;
                }
            }
            if (!found) {
                out.push_back('&');
                ++i;
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

}  // namespace vellumrig_captions::plain
