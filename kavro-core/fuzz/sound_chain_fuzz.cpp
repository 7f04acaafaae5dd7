// Arbitrary bytes through the sound chain and voiceover settings readers. A chain read is written and read
// again unchanged, keeps at most twelve steps of distinct kinds with values inside their ranges, and the
// voiceover settings read back as they were written.
#include "kavro_core/sound/chain.h"
#include "kavro_core/sound/voice_audio.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace kavro_core;
using namespace kavro_core::sound;

void check_chain(const chain::Chain& c) {
    if (c.size() > chain::MAX_STEPS) std::abort();
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (!std::isfinite(c[i].value) || chain::clean_value(c[i].kind, c[i].value) != c[i].value) std::abort();
        for (std::size_t j = 0; j < i; ++j) {
            if (c[j].kind == c[i].kind) std::abort();
        }
        if (c[i].params && c[i].params->empty()) std::abort();
    }
    const json::Object written = chain::with_chain(json::Object{}, c);
    if (chain::chain_of(written) != c) std::abort();
    const auto text = json::parse(json::to_text(written));
    if (!text || chain::chain_of(text->as_object()) != c) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    if (parsed->is_object()) check_chain(chain::chain_of(parsed->as_object()));
    if (const auto c = chain::fx_list_of(*parsed)) check_chain(*c);
    if (const auto a = voice_audio::voice_audio_of(*parsed)) {
        if (voice_audio::voice_audio_of(a->to_value()) != a) std::abort();
        check_chain(a->chain());
    }
    return 0;
}
