// Arbitrary bytes as an answer of the speech service, under the statuses that matter: reading never crashes, a
// speech always has audio and an alignment of three lists of one length with its source named.
#include <kavro_voice/elevenlabs.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const std::uint16_t status : {200, 400, 422, 503}) {
        const auto speech = kavro_voice::elevenlabs::read_reply(status, body);
        if (!speech) {
            if (speech.error().message.empty()) std::abort();
            continue;
        }
        if (status >= 300 || speech->audio.empty()) std::abort();
        const auto& a = speech->alignment;
        if (a.characters.empty() || a.characters.size() != a.starts.size() || a.starts.size() != a.ends.size())
            std::abort();
        if (speech->source != "alignment" && speech->source != "normalized_alignment") std::abort();
        // The words placed on the times never run backwards.
        const auto [words, method] = kavro_voice::alignment::map_alignment_to_words("one two three", a, 0);
        for (std::size_t i = 1; i < words.size(); ++i)
            if (words[i].start < words[i - 1].end) std::abort();
    }
    return 0;
}
