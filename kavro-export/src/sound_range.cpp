// The soundtrack of a range of the timeline: only the clips that sound there are decoded and prepared, a slice of
// the range at a time, so that exporting a few seconds of a long project costs those seconds.
#include "kavro_export/sound.h"

#include "detail/soundtrack.h"

#include "kavro_media/audio.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_export::sound {

namespace mix = kavro_core::sound::mix;
using kavro_core::editor_doc::EditorDoc;

namespace {

// Slices of the range mixed at once: long enough that few clips are held across a boundary, short enough that the
// clips of one slice stay small.
constexpr double SLICE_SECONDS = 30;

// One of the project's sounding clips: which list and place, and the samples it can write to.
struct Spot {
    int list = 0;  // 0 cuts, 1 layers, 2 music: the whole mix's order
    std::size_t index = 0;
    std::size_t first = 0, last = 0;  // samples [first, last), padded for rounding
};

// What the whole mix depends on beyond the clips of a slice, found from the plans without decoding anything.
struct Whole {
    std::vector<Spot> spots;  // in the whole mix's order
    bool stereo = false;      // some clip (or the voiceover) makes the mix stereo
    bool ducks = false;       // some clip is lowered under heard sound and some clip is heard
    bool soft_clip = false;   // some clip sounds
};

std::size_t sample_of(double t, std::uint32_t rate, double pad) {
    const double s = std::floor(t * rate + pad);
    if (!(s > 0)) return 0;
    return s >= 9e18 ? static_cast<std::size_t>(9e18) : static_cast<std::size_t>(s);
}

// Whether a clip's file decodes to two channels, each file and stream probed once.
class Channels2 {
  public:
    bool stereo(const detail::Plan& plan) {
        const auto key = std::make_pair(plan.path, plan.stream);
        auto [it, fresh] = known_.try_emplace(key, false);
        if (fresh) {
            const auto info = kavro_media::audio::sound_info(
                plan.path, plan.stream ? std::optional<std::size_t>(*plan.stream) : std::nullopt);
            it->second = info && *info && (*info)->channels >= 2;
        }
        return it->second;
    }

  private:
    std::map<std::pair<std::filesystem::path, std::optional<std::uint64_t>>, bool> known_;
};

template <class List>
void add_spots(const EditorDoc& doc, const List& list, int which, const TrackSet& muted, std::uint32_t rate,
               Whole& whole, Channels2& probe, bool& duck, bool& heard) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto plan = detail::plan_of(doc, list[i], muted);
        if (!plan) continue;
        whole.spots.push_back({which, i, sample_of(list[i].start, rate, -2), sample_of(list[i].end, rate, 2) + 1});
        whole.soft_clip = true;
        duck = duck || plan->duck;
        heard = heard || plan->heard;
        if (!whole.stereo) whole.stereo = plan->panned || probe.stereo(*plan);
    }
}

Whole whole_of(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, bool bed_stereo) {
    Whole whole;
    whole.stereo = bed_stereo;
    Channels2 probe;
    bool duck = false, heard = false;
    add_spots(doc, doc.project.items, 0, muted, rate, whole, probe, duck, heard);
    add_spots(doc, doc.overlays, 1, muted, rate, whole, probe, duck, heard);
    add_spots(doc, doc.music, 2, muted, rate, whole, probe, duck, heard);
    whole.ducks = duck && heard;
    return whole;
}

// The clips prepared for the slices, kept while later slices still reach them.
class Held {
  public:
    Held(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, std::size_t n, MixWork* work)
        : doc_(doc), rate_(rate), muted_(muted), n_(n), work_(work) {}

    // The placed clips reaching samples [a, b), in the whole mix's order, lent out until `give_back`; the ones
    // ending before `a` are let go.
    std::vector<mix::PlacedClip> lend(const std::vector<Spot>& spots, std::size_t a, std::size_t b) {
        std::erase_if(kept_, [&](const auto& entry) { return entry.second.last <= a; });
        std::vector<mix::PlacedClip> out;
        lent_.clear();
        for (const Spot& s : spots) {
            if (s.last <= a || s.first >= b) continue;
            auto it = kept_.find({s.list, s.index});
            if (it == kept_.end()) it = kept_.emplace(std::make_pair(s.list, s.index), made(s)).first;
            if (!it->second.entry) continue;
            out.push_back(std::move(it->second.placed));
            lent_.push_back(&it->second);
        }
        return out;
    }
    void give_back(std::vector<mix::PlacedClip>&& placed) {
        for (std::size_t i = 0; i < placed.size(); ++i) lent_[i]->placed = std::move(placed[i]);
        lent_.clear();
    }

  private:
    struct Kept {
        std::unique_ptr<mix::ClipMix> entry;  // none: nothing to mix (unreadable)
        mix::PlacedClip placed;
        std::size_t last = 0;
    };

    Kept made(const Spot& s) {
        std::optional<mix::ClipMix> m;
        if (s.list == 0) m = detail::clip_entry(doc_, doc_.project.items[s.index], rate_, muted_);
        if (s.list == 1) m = detail::clip_entry(doc_, doc_.overlays[s.index], rate_, muted_);
        if (s.list == 2) m = detail::clip_entry(doc_, doc_.music[s.index], rate_, muted_, music_);
        Kept k;
        k.last = s.last;
        if (!m) return k;
        k.entry = std::make_unique<mix::ClipMix>(std::move(*m));
        k.placed = mix::place(*k.entry, rate_, n_);
        if (work_ != nullptr) {
            ++work_->clips;
            const auto& sound = k.placed.sound().samples;
            work_->samples += sound.empty() ? 0 : sound.front().size();
        }
        return k;
    }

    const EditorDoc& doc_;
    std::uint32_t rate_;
    const TrackSet& muted_;
    std::size_t n_;
    MixWork* work_;
    detail::MusicFiles music_;
    std::map<std::pair<int, std::size_t>, Kept> kept_;  // nodes keep their place while others come and go
    std::vector<Kept*> lent_;
};

}  // namespace

Channels soundtrack_range(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, std::size_t from,
                          std::size_t count, MixWork* work) {
    const std::size_t n = detail::frames_of(doc, rate);
    const auto speech = mix::speech_ranges(doc.words);
    const Channels bed = detail::voice_bed(doc, rate, speech, muted);
    const Whole whole = whole_of(doc, rate, muted, bed.size() > 1);
    Channels out(whole.stereo ? 2 : 1, kavro_core::sound::Channel(count, 0.0f));
    if (rate == 0 || count == 0) return out;

    // The heard sound the ducking listens to around a slice must be placed too.
    const auto lead = whole.ducks ? static_cast<std::size_t>(mix::HEARD_LEAD * rate) + 1 : 0;
    const auto slice = static_cast<std::size_t>(SLICE_SECONDS * rate);
    Held held(doc, rate, muted, n, work);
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
