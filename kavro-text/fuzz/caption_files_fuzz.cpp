// Arbitrary bytes as a caption file picked for import, with and without each kind of file name. Nothing may crash
// or hang; whatever comes out has a length and text.
#include "kavro_text/captions/files.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_text::captions::files;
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
            // A read with no cue is there only to say why its cues were left out.
            if (read->cues.empty() && read->left_out.total() == 0) std::abort();
        }
    }
    return 0;
}
