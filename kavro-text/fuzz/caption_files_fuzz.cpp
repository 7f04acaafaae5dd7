// Arbitrary bytes as a caption file picked for import, with and without each kind of file name. Nothing may crash
// or hang; whatever comes out has a length and text, what came in as written is counted among what was read, and a
// SubRip export of it reads back cue for cue.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_text/captions/files.h"

namespace {

using namespace kavro_text::captions::files;

// The text of a cue with its white space collapsed, as the plain-text writer and the SubRip reader give it.
std::string collapsed(const Cue& cue) {
    std::string line = to_txt(std::span(&cue, 1));
    if (!line.empty()) line.pop_back();
    return line;
}

// What our SubRip writer makes of the cues a reader gives, our own reader gives back cue for cue, text for text
// (white space collapsed): of the cues a SubRip clock shows (before 10,000 hours), in order of start.
void srt_reads_back(std::vector<Cue> cues) {
    std::erase_if(cues, [](const Cue& c) { return !(c.end < 36'000'000) || collapsed(c).empty(); });
    if (cues.empty()) return;
    std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.start < b.start; });
    const auto back = parse_srt(to_srt(cues));
    if (!back || back->cues.size() != cues.size()) std::abort();
    for (std::size_t k = 0; k < cues.size(); ++k)
        if (back->cues[k].text != collapsed(cues[k])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::optional<std::string_view> name :
         {std::optional<std::string_view>{}, std::optional<std::string_view>{"a.srt"},
          std::optional<std::string_view>{"a.lrc"}, std::optional<std::string_view>{"a.ass"},
          std::optional<std::string_view>{"a.vtt"}, std::optional<std::string_view>{"a.txt"}}) {
        if (const auto read = read_caption_bytes(bytes, name)) {
            for (const Cue& cue : read->cues)
                if (!(cue.start < cue.end) || cue.text.empty()) std::abort();
            // What is said of a cue left out stays short, whatever the file holds.
            if (read->left_out.first_bad_time.size() > 200) std::abort();
            // Cues read as written are among those read, and the first of them is named, briefly.
            const LeftOut& out = read->left_out;
            if (out.as_written > read->cues.size() || out.first_as_written.size() > 200 ||
                out.first_as_written.empty() != (out.as_written == 0))
                std::abort();
            // A read with no cue is there only to say why its cues were left out.
            if (read->cues.empty() && read->left_out.total() == 0) std::abort();
            srt_reads_back(read->cues);
        }
    }
    return 0;
}
