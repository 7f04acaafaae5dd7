// Mixing a soundtrack a slice of time at a time: the sounding clips found from their plans, and the clips held for
// the slices.
#include "detail/sound_window.h"

#include "kavro_media/audio.h"

#include <cmath>
#include <optional>

namespace kavro_export::sound::detail {

namespace mix = kavro_core::sound::mix;
using kavro_core::editor_doc::EditorDoc;

namespace {

// Turns seconds into a sample index, moved by `pad` samples. NaN and anything below 1 give 0, and
// huge times stop at 9e18, because converting an out-of-range double to an integer is undefined.
std::size_t sample_of(double t, std::uint32_t rate, double pad) {
    const double s = std::floor(t * rate + pad);
    if (!(s > 0)) return 0;
    return s >= 9e18 ? static_cast<std::size_t>(9e18) : static_cast<std::size_t>(s);
}

// Whether a clip's file decodes to two channels, each file and stream probed once.
class Channels2 {
  public:
    bool stereo(const Plan& plan) {
        const auto key = std::make_pair(plan.path, plan.stream);
        auto [it, fresh] = known_.try_emplace(key, false);
        // A probe that fails or finds no sound leaves the false in place, so the file counts as
        // one channel and isn't opened again.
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

// `which` and the index `i` together name a clip: `Held` uses them to find it in the document
// again and as its key. `i` therefore counts clips without a plan too, though they get no spot.
template <class List>
void add_spots(const EditorDoc& doc, const List& list, int which, const TrackSet& muted, std::uint32_t rate,
               Whole& whole, Channels2& probe, bool& duck, bool& heard) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto plan = detail::plan_of(doc, list[i], muted);
        if (!plan) continue;
        // The spot is a little wider than the clip, so rounding can't cut an edge off. At 48000, a
        // clip from 1 s to 2 s gets first 47998 and last 96003, which is one past its end.
        whole.spots.push_back({which, i, sample_of(list[i].start, rate, -2), sample_of(list[i].end, rate, 2) + 1,
                               plan->duck, plan->heard});
        whole.soft_clip = true;
        duck = duck || plan->duck;
        heard = heard || plan->heard;
        // Once the result is stereo no further file is probed.
        if (!whole.stereo) whole.stereo = plan->panned || probe.stereo(*plan);
    }
}

}  // namespace

Whole whole_of(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, bool bed_stereo) {
    Whole whole;
    whole.stereo = bed_stereo;
    Channels2 probe;
    bool duck = false, heard = false;
    add_spots(doc, doc.project.items, 0, muted, rate, whole, probe, duck, heard);
    add_spots(doc, doc.overlays, 1, muted, rate, whole, probe, duck, heard);
    add_spots(doc, doc.music, 2, muted, rate, whole, probe, duck, heard);
    // The ducking clip and the heard one may come from different lists, so this waits until the
    // three are read.
    whole.ducks = duck && heard;
    return whole;
}

Held::Held(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, std::size_t n, MixWork* work, Made made)
    : doc_(doc), rate_(rate), muted_(muted), n_(n), work_(work), told_(std::move(made)) {}

// Whether only the slice's part of the clip is made. The clip must be longer than
// `LONG_CLIP_SECONDS` within the soundtrack's `n_` frames; project items and overlays must also
// pass `windowable`, while music needs length alone.
bool Held::windowed(const Spot& s) const {
    const auto long_frames = static_cast<std::size_t>(LONG_CLIP_SECONDS * rate_);
    if (std::min(s.last, n_) <= s.first + long_frames) return false;
    if (s.list == 0) return windowable(doc_, doc_.project.items[s.index], muted_);
    if (s.list == 1) return windowable(doc_, doc_.overlays[s.index], muted_);
    return true;
}

// Moves the placed clips that touch samples a to b (b not included) out to the caller, making
// those not yet held. Each call needs a matching `give_back` before the next one, or the held
// entries stay moved-from.
std::vector<mix::PlacedClip> Held::lend(const std::vector<Spot>& spots, std::size_t a, std::size_t b) {
    // Clips that ended by `a` are let go to free their samples. Windowed ones go as well, since
    // they hold only the part made for the previous slice.
    std::erase_if(kept_, [&](const auto& entry) { return entry.second.last <= a || entry.second.window; });
    std::vector<mix::PlacedClip> out;
    lent_.clear();
    for (const Spot& s : spots) {
        if (s.last <= a || s.first >= b) continue;
        auto it = kept_.find({s.list, s.index});
        if (it == kept_.end()) {
            it = kept_.emplace(std::make_pair(s.list, s.index), windowed(s) ? made(s, a, b) : made(s)).first;
            most_ = std::max(most_, kept_.size());
        }
        // A clip that gave no sound stays in `kept_` without an entry, so later slices don't try a
        // whole clip again.
        if (!it->second.entry) continue;
        out.push_back(std::move(it->second.placed));
        lent_.push_back(&it->second);
    }
    return out;
}

// Relies on `placed` having the order and size that `lend` returned: element i goes back to the
// entry `lent_[i]` points to.
void Held::give_back(std::vector<mix::PlacedClip>&& placed) {
    for (std::size_t i = 0; i < placed.size(); ++i) lent_[i]->placed = std::move(placed[i]);
    lent_.clear();
}

Held::Kept Held::made(const Spot& s) {
    std::optional<mix::ClipMix> m;
    if (s.list == 0) m = clip_entry(doc_, doc_.project.items[s.index], rate_, muted_);
    if (s.list == 1) m = clip_entry(doc_, doc_.overlays[s.index], rate_, muted_);
    if (s.list == 2) m = clip_entry(doc_, doc_.music[s.index], rate_, muted_, music_);
    return kept(s, std::move(m));
}

Held::Kept Held::made(const Spot& s, std::size_t a, std::size_t b) {
    const double rate = rate_;
    const double from = static_cast<double>(a) / rate, to = static_cast<double>(b) / rate;
    std::optional<mix::ClipMix> m;
    if (s.list == 0) m = clip_entry_within(doc_, doc_.project.items[s.index], rate_, muted_, from, to);
    if (s.list == 1) m = clip_entry_within(doc_, doc_.overlays[s.index], rate_, muted_, from, to);
    if (s.list == 2) m = clip_entry_within(doc_, doc_.music[s.index], rate_, muted_, from, to);
    Kept k = kept(s, std::move(m));
    // Marks the part for removal at the next `lend`.
    k.window = true;
    return k;
}

Held::Kept Held::kept(const Spot& s, std::optional<mix::ClipMix> m) {
    Kept k;
    k.last = s.last;
    if (m) {
        // The clip goes to the heap before it is placed, so its address stays the same when `k` is
        // moved.
        k.entry = std::make_unique<mix::ClipMix>(std::move(*m));
        k.placed = mix::place(*k.entry, rate_, n_);
        if (work_ != nullptr) {
            ++work_->clips;
            const auto& sound = k.placed.sound().samples;
            work_->samples += sound.empty() ? 0 : sound.front().size();
        }
    }
    // Also called for a clip without sound, with null pointers. `&k.placed` points into a local,
    // so it holds only during the call.
    if (told_) told_(s, k.entry.get(), k.entry ? &k.placed : nullptr);
    return k;
}

}  // namespace kavro_export::sound::detail
