#include "vellumrig_captions/vtt.h"

#include <fmt/format.h>

#include "detail/text.h"

namespace vellumrig_captions::vtt {

std::string write(const Document& doc) {
    std::string out = "WEBVTT\n\n";
    for (const std::string& block : doc.blocks) {
        const std::string_view kept = detail::trim_end(block);
        if (!kept.empty()) out.append(kept).append("\n\n");
    }
    for (const Cue& cue : doc.cues) {
        if (cue.id) {
            const std::string_view id = detail::trim(*cue.id);
            if (!id.empty() && id.find("-->") == std::string_view::npos) out.append(id).push_back('\n');
        }
        out += fmt::format("{} --> {}", clock_text(cue.start, '.'), clock_text(cue.end, '.'));
        if (const std::string_view settings = detail::trim(cue.settings); !settings.empty())
            out.append(" ").append(settings);
        out.push_back('\n');
        std::string payload;
        if (cue.speaker && !cue.speaker->empty()) payload = fmt::format("<v {}>", *cue.speaker);
        payload += cue.text;
        for (const std::string_view line : detail::lines(payload))
            if (!detail::trim(line).empty()) out.append(detail::replace_all(line, "-->", "--&gt;")).push_back('\n');
        out.push_back('\n');
    }
    return out;
}

}  // namespace vellumrig_captions::vtt
