// The soundtrack of a range of the timeline: only the clips that sound there are decoded and prepared, a slice of
// the range at a time, so that exporting a few seconds of a long project costs those seconds.
#include "kavro_export/sound.h"

#include "detail/sound_window.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kavro_export::sound {

namespace mix = kavro_core::sound::mix;
using kavro_core::editor_doc::EditorDoc;

Channels soundtrack_range(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, std::size_t from,
                          std::size_t count, MixWork* work) {
    const std::size_t n = detail::frames_of(doc, rate);
    const auto speech = mix::speech_ranges(doc.words);
    const Channels bed = detail::voice_bed(doc, rate, speech, muted);
    const detail::Whole whole = detail::whole_of(doc, rate, muted, bed.size() > 1);
    Channels out(whole.stereo ? 2 : 1, kavro_core::sound::Channel(count, 0.0f));
    if (rate == 0 || count == 0) return out;

    // The heard sound the ducking listens to around a slice must be placed too.
    const auto lead = whole.ducks ? static_cast<std::size_t>(mix::HEARD_LEAD * rate) + 1 : 0;
    const auto slice = static_cast<std::size_t>(detail::SLICE_SECONDS * rate);
    detail::Held held(doc, rate, muted, n, work);
    Channels part(out.size());
    for (std::size_t a = from; a < from + count; a += slice) {
        const std::size_t b = std::min(a + slice, from + count);
        std::vector<mix::PlacedClip> placed = held.lend(whole.spots, a > lead ? a - lead : 0, b + lead);
        const mix::Ducking ducking = mix::ducking_window(a, b, n, rate, speech, placed, whole.ducks, whole.soft_clip);
        for (auto& c : part) c.assign(b - a, 0.0f);
        mix::mix_window(part, a, n, bed, rate, ducking, placed);
        held.give_back(std::move(placed));
        for (std::size_t ch = 0; ch < out.size(); ++ch)
            std::copy(part[ch].begin(), part[ch].end(), out[ch].begin() + static_cast<std::ptrdiff_t>(a - from));
    }
    return out;
}

}  // namespace kavro_export::sound
