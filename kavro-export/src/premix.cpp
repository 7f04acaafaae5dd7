// The premixer: the last mix, what it was made from, and the span remix after an edit.
#include "kavro_export/premix.h"

#include "detail/sound_window.h"
#include "detail/soundtrack.h"
#include "kavro_core/kept_options.h"
#include "kavro_export/sound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_export::sound {

namespace mix = kavro_core::sound::mix;
namespace model = kavro_core::model;
using kavro_core::editor_doc::EditorDoc;
using kavro_core::lists::List;
using kavro_core::sound::Channel;

namespace {

using Span = std::pair<std::size_t, std::size_t>;  // samples [first, second)

// Everything a mix depends on beyond the cuts, layers and music clips; a change here mixes everything again.
struct Inputs {
    std::uint32_t rate = 0;
    TrackSet muted;
    std::filesystem::path folder;
    std::optional<model::Kind> kind;
    std::optional<kavro_core::json::Value> voice_audio;
    std::optional<kavro_core::json::Value> lane_volume;
    FileKey voice_file;
    std::vector<mix::Range> speech;

    bool operator==(const Inputs&) const = default;
};

std::optional<kavro_core::json::Value> copy_of(const kavro_core::json::Value* v) {
    return v != nullptr ? std::optional(*v) : std::nullopt;
}

Inputs inputs_of(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted) {
    return Inputs{rate,
                  muted,
                  doc.folder,
                  doc.project.kind,
                  copy_of(kavro_core::kept_options::stored_voice_audio(doc.project.options)),
                  copy_of(kavro_core::kept_options::stored_lane_volume(doc.project.options)),
                  file_key(doc.folder / "voiceover.wav"),
                  mix::speech_ranges(doc.words)};
}

// What the last mix knew of one cut, layer or music clip.
struct Element {
    double start = 0, end = 0;  // timeline seconds it can sound in
    bool entry = false;         // it has a mix entry at all
    bool audible = false;       // its placed sound is heard in the mix
    bool widens = false;        // it makes the mix stereo
    bool duck = false;          // it is lowered under speech
    bool heard = false;         // it is marked as heard
    bool speaks = false;        // its sound counts as speech for the ducking of others
};

Element element_of(double start, double end, const mix::ClipMix* entry, const mix::PlacedClip* placed) {
    Element e{start, end};
    if (entry == nullptr) return e;
    e.entry = true;
    e.audible = placed->audible();
    e.widens = detail::widens(*entry);
    e.duck = entry->duck;
    e.heard = entry->heard;
    e.speaks = entry->heard && !entry->duck && e.audible;
    return e;
}

// The samples an element can write to, padded by a little for rounding.
Span extent(const Element& e, std::uint32_t rate, std::size_t n) {
    const auto at = [&](double t, double pad) -> std::size_t {
        const double s = std::floor(t * rate + pad);
        if (!(s > 0)) return 0;
        return s >= static_cast<double>(n) ? n : static_cast<std::size_t>(s);
    };
    return {at(e.start, -2), std::min(n, at(e.end, 2) + 1)};
}

bool ducks(const std::vector<Element>& all) {
    return std::any_of(all.begin(), all.end(), [](const Element& e) { return e.entry && e.duck; }) &&
           std::any_of(all.begin(), all.end(), [](const Element& e) { return e.entry && e.heard; });
}

// How many elements the two lists share at their start, and then at their end.
template <class T>
std::pair<std::size_t, std::size_t> common_ends(const List<T>& a, const List<T>& b) {
    const auto same = [&](std::size_t i, std::size_t j) { return a.shares(i, b, j) || a[i] == b[j]; };
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && same(head, head)) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && same(a.size() - 1 - tail, b.size() - 1 - tail)) ++tail;
    return {head, tail};
}

// Sorted, merged spans, each starting a gain step.
std::vector<Span> tidy(std::vector<Span> spans, std::uint32_t rate, std::size_t n) {
    for (Span& s : spans) {
        s.second = std::min(s.second, n);
        s.first = mix::step_start(std::min(s.first, s.second), rate);
    }
    std::erase_if(spans, [](const Span& s) { return s.first >= s.second; });
    std::sort(spans.begin(), spans.end());
    std::vector<Span> out;
    for (const Span& s : spans) {
        if (!out.empty() && s.first <= out.back().second) {
            out.back().second = std::max(out.back().second, s.second);
        } else {
            out.push_back(s);
        }
    }
    return out;
}

// The entries the mix places, with stable addresses for the placed clips that borrow them.
struct Entries {
    std::deque<mix::ClipMix> entries;
    std::vector<mix::PlacedClip> placed;
    detail::MusicFiles music;

    const mix::PlacedClip* add(mix::ClipMix entry, std::uint32_t rate, std::size_t n) {
        entries.push_back(std::move(entry));
        placed.push_back(mix::place(entries.back(), rate, n));
        return &placed.back();
    }
};

// The mix entries of a cut, a layer and a music clip, the music's decoded files kept in `music`.
struct EntryOf {
    const EditorDoc& doc;
    std::uint32_t rate;
    const TrackSet& muted;
    detail::MusicFiles& music;

    auto operator()(const model::Item& c) const { return detail::clip_entry(doc, c, rate, muted); }
    auto operator()(const kavro_core::overlays::Overlay& c) const { return detail::clip_entry(doc, c, rate, muted); }
    auto operator()(const kavro_core::music::MusicClip& c) const {
        return detail::clip_entry(doc, c, rate, muted, music);
    }
};

// What an edit changed since the last mix, list by list: how many elements both versions share at the start and
// at the end of each list, and the new elements between them.
struct Change {
    struct Ends {
        std::size_t head = 0, tail = 0;
    };
    Ends items, layers, music;
    Entries fresh;                                        // the changed elements' entries, made once and mixed below
    std::vector<Element> gone;                            // the old elements that changed
    std::vector<Element> kept;                            // the elements both versions share
    std::vector<Element> item_els, layer_els, music_els;  // the new version's elements

    [[nodiscard]] std::vector<Element> all() const {
        std::vector<Element> out(item_els);
        out.insert(out.end(), layer_els.begin(), layer_els.end());
        out.insert(out.end(), music_els.begin(), music_els.end());
        return out;
    }
    // The old elements that changed, then the new ones in their place.
    [[nodiscard]] std::vector<Element> changed() const {
        std::vector<Element> out(gone);
        for (const mix::PlacedClip& p : fresh.placed)
            out.push_back(element_of(p.original->start, p.original->end, p.original, &p));
        return out;
    }
};

template <class T>
Change::Ends ends_of(const List<T>& a, const List<T>& b) {
    const auto [head, tail] = common_ends(a, b);
    return {head, tail};
}

// The new version's elements of one list: the old ones it shares at its ends, fresh ones between (their entries
// joining `change.fresh`).
template <class T>
std::vector<Element> renew(const List<T>& new_list, const std::vector<Element>& els, Change::Ends ends,
                           std::uint32_t rate, std::size_t n, const EntryOf& entry_of, Change& change) {
    const auto head = static_cast<std::ptrdiff_t>(ends.head);
    const auto tail = static_cast<std::ptrdiff_t>(ends.tail);
    std::vector<Element> next(els.begin(), els.begin() + head);
    change.kept.insert(change.kept.end(), els.begin(), els.begin() + head);
    change.kept.insert(change.kept.end(), els.end() - tail, els.end());
    change.gone.insert(change.gone.end(), els.begin() + head, els.end() - tail);
    for (std::size_t i = ends.head; i + ends.tail < new_list.size(); ++i) {
        const auto& clip = new_list[i];
        const mix::PlacedClip* placed = nullptr;
        if (auto m = entry_of(clip)) placed = change.fresh.add(std::move(*m), rate, n);
        next.push_back(element_of(clip.start, clip.end, placed ? placed->original : nullptr, placed));
    }
    next.insert(next.end(), els.end() - tail, els.end());
    return next;
}

}  // namespace

struct Premixer::State {
    Inputs inputs;
    std::size_t n = 0;
    List<model::Item> items;
    List<kavro_core::overlays::Overlay> overlays;
    List<kavro_core::music::MusicClip> music;
    std::vector<Element> item_els, overlay_els, music_els;  // one per element of the lists above
    Channels bed;                                           // the voiceover as long as it is, in the mix's channels
    bool bed_stereo = false;                                // the voiceover itself has two channels
    mix::Ducking ducking;
    std::shared_ptr<Channels> current;  // handed out last
    std::shared_ptr<Channels> spare;    // handed out before; lacks the samples of `spare_stale`
    std::vector<Span> spare_stale;

    [[nodiscard]] bool stereo() const { return bed.size() > 1; }
    [[nodiscard]] std::vector<Element> all() const {
        std::vector<Element> out(item_els);
        out.insert(out.end(), overlay_els.begin(), overlay_els.end());
        out.insert(out.end(), music_els.begin(), music_els.end());
        return out;
    }

    // The mix of `doc` made from scratch, `n` samples per channel: a slice at a time (`held_most`: the most clips
    // it held prepared at once), or with every clip prepared when the slices cannot give the same mix.
    [[nodiscard]] static std::unique_ptr<State> made(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted,
                                                     Inputs inputs, std::size_t n, std::size_t& held_most);
    [[nodiscard]] static std::unique_ptr<State> made_whole(const EditorDoc& doc, std::uint32_t rate,
                                                           const TrackSet& muted, Inputs inputs, std::size_t n);
    [[nodiscard]] static std::unique_ptr<State> made_in_slices(const EditorDoc& doc, std::uint32_t rate,
                                                               const TrackSet& muted, const Inputs& inputs,
                                                               std::size_t n, std::size_t& held_most);
    // Compares this mix's lists with the document's (`n` samples long now) and fills `change`.
    void find_change(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, std::size_t n,
                     Change& change) const;
    // Whether the change reaches every sample, so that the whole mix is made again.
    [[nodiscard]] bool reaches_every_sample(const std::vector<Element>& all, const std::vector<Element>& changed,
                                            const Change& change, std::uint32_t rate, std::size_t n) const;
    // Takes the document's lists and the new elements; a new length gets its ducking curve.
    void take(const EditorDoc& doc, Change& change, std::uint32_t rate, std::size_t n);
    // The buffer to write, `n` samples per channel: the spare one brought up to date when nothing else holds it,
    // else a copy of the current one.
    [[nodiscard]] std::shared_ptr<Channels> writable(std::size_t n);
    // Every clip that sounds in a dirty span, in the mix's order: unchanged clips are read again (their entries
    // kept in `used`), changed ones were read by `find_change`.
    [[nodiscard]] std::vector<mix::PlacedClip> sounding(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted,
                                                        std::size_t n, Change& change, const std::vector<Span>& dirty,
                                                        Entries& used) const;
};

namespace {

template <class T, class Entry>
void each_element(const List<T>& list, std::vector<Element>& els, std::uint32_t rate, std::size_t n, Entries& entries,
                  Entry entry_of) {
    els.clear();
    els.reserve(list.size());
    for (const T& clip : list) {
        const mix::PlacedClip* placed = nullptr;
        if (auto m = entry_of(clip)) placed = entries.add(std::move(*m), rate, n);
        els.push_back(element_of(clip.start, clip.end, placed ? placed->original : nullptr, placed));
    }
}

// The samples to mix again: those each changed element can write to and, with a new length, those added.
std::vector<Span> dirty_spans(const std::vector<Element>& changed, std::uint32_t rate, std::size_t n,
                              std::size_t old_n) {
    std::vector<Span> dirty;
    for (const Element& e : changed)
        if (e.audible) dirty.push_back(extent(e, rate, std::max(n, old_n)));
    if (n != old_n) dirty.emplace_back(std::min(n, old_n), n);
    return tidy(std::move(dirty), rate, n);
}

// The ducking of the mix; where some clip ducks, from the heard sound gathered over every sample first, a slice
// at a time, the most clips held at once then in `held_most`.
mix::Ducking ducking_in_slices(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, std::size_t n,
                               std::size_t slice, const detail::Whole& whole, std::span<const mix::Range> speech,
                               std::size_t& held_most) {
    mix::Ducking ducking = mix::ducking(n, rate, speech, {});
    ducking.soft_clip = whole.soft_clip;
    if (!whole.ducks) return ducking;
    std::vector<detail::Spot> listened;
    for (const detail::Spot& s : whole.spots)
        if (s.heard && !s.duck) listened.push_back(s);
    mix::Heard heard;
    detail::Held held(doc, rate, muted, n, nullptr);
    for (std::size_t a = 0; a < n; a += slice) {
        const std::size_t b = std::min(a + slice, n);
        std::vector<mix::PlacedClip> placed = held.lend(listened, a, b);
        mix::add_heard(heard, a, b, n, rate, placed);
        held.give_back(std::move(placed));
    }
    held_most = held.most();
    return mix::ducking_of_heard(heard, n, rate, speech, whole.soft_clip);
}

// Whether the slices mixed what every clip at once would have: the same channels, ducking and clipping.
bool mixes_as_whole(const std::vector<Element>& all, const detail::Whole& whole, bool bed_stereo) {
    const bool widens = std::any_of(all.begin(), all.end(), [](const Element& e) { return e.widens; });
    const bool sounds = std::any_of(all.begin(), all.end(), [](const Element& e) { return e.audible; });
    return (bed_stereo || widens) == whole.stereo && ducks(all) == whole.ducks && sounds == whole.soft_clip;
}

}  // namespace

std::unique_ptr<Premixer::State> Premixer::State::made(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted,
                                                       Inputs inputs, std::size_t n, std::size_t& held_most) {
    if (auto sliced = made_in_slices(doc, rate, muted, inputs, n, held_most)) return sliced;
    auto next = made_whole(doc, rate, muted, std::move(inputs), n);
    held_most = next->item_els.size() + next->overlay_els.size() + next->music_els.size();
    return next;
}

std::unique_ptr<Premixer::State> Premixer::State::made_in_slices(const EditorDoc& doc, std::uint32_t rate,
                                                                 const TrackSet& muted, const Inputs& inputs,
                                                                 std::size_t n, std::size_t& held_most) {
    auto next = std::make_unique<State>();
    next->inputs = inputs;
    next->n = n;
    next->items = doc.project.items;
    next->overlays = doc.overlays;
    next->music = doc.music;
    next->bed = detail::voice_bed(doc, rate, next->inputs.speech, muted);
    next->bed_stereo = next->bed.size() > 1;
    const detail::Whole whole = detail::whole_of(doc, rate, muted, next->bed_stereo);
    if (next->bed.size() == 1 && whole.stereo) next->bed.push_back(next->bed.front());

    // Each clip's facts are taken when it is made for a slice; a plan its entry disagrees with ends the try.
    const auto blank = [](const auto& list, std::vector<Element>& els) {
        els.clear();
        els.reserve(list.size());
        for (const auto& clip : list) els.push_back(element_of(clip.start, clip.end, nullptr, nullptr));
    };
    blank(doc.project.items, next->item_els);
    blank(doc.overlays, next->overlay_els);
    blank(doc.music, next->music_els);
    std::vector<Element>* lists[] = {&next->item_els, &next->overlay_els, &next->music_els};
    std::vector<bool> made_yet[] = {std::vector<bool>(doc.project.items.size()), std::vector<bool>(doc.overlays.size()),
                                    std::vector<bool>(doc.music.size())};
    bool agrees = true;
    const auto told = [&](const detail::Spot& s, const mix::ClipMix* entry, const mix::PlacedClip* placed) {
        made_yet[s.list][s.index] = true;
        (*lists[s.list])[s.index] =
            element_of((*lists[s.list])[s.index].start, (*lists[s.list])[s.index].end, entry, placed);
        if (entry != nullptr && (entry->duck != s.duck || entry->heard != s.heard)) agrees = false;
    };
    const auto slice = std::max<std::size_t>(1, static_cast<std::size_t>(detail::SLICE_SECONDS * rate));

    next->ducking = ducking_in_slices(doc, rate, muted, n, slice, whole, next->inputs.speech, held_most);

    next->current = std::make_shared<Channels>(next->bed.size(), kavro_core::sound::Channel(n, 0.0f));
    detail::Held held(doc, rate, muted, n, nullptr, told);
    for (std::size_t a = 0; a < n; a += slice) {
        const std::size_t b = std::min(a + slice, n);
        std::vector<mix::PlacedClip> placed = held.lend(whole.spots, a, b);
        mix::mix_span(*next->current, next->bed, rate, next->ducking, placed, a, b);
        held.give_back(std::move(placed));
    }
    // Clips past the end (or ending before they start) sound nowhere, but their facts count.
    for (const detail::Spot& s : whole.spots) {
        if (!made_yet[s.list][s.index]) {
            std::vector<mix::PlacedClip> placed = held.lend({s}, 0, std::numeric_limits<std::size_t>::max());
            held.give_back(std::move(placed));
        }
    }
    held_most = std::max(held_most, held.most());

    if (!agrees || !mixes_as_whole(next->all(), whole, next->bed_stereo)) return nullptr;
    return next;
}

std::unique_ptr<Premixer::State> Premixer::State::made_whole(const EditorDoc& doc, std::uint32_t rate,
                                                             const TrackSet& muted, Inputs inputs, std::size_t n) {
    auto next = std::make_unique<State>();
    next->inputs = std::move(inputs);
    next->n = n;
    next->items = doc.project.items;
    next->overlays = doc.overlays;
    next->music = doc.music;
    Entries entries;
    const EntryOf entry_of{doc, rate, muted, entries.music};
    each_element(doc.project.items, next->item_els, rate, n, entries, entry_of);
    each_element(doc.overlays, next->overlay_els, rate, n, entries, entry_of);
    each_element(doc.music, next->music_els, rate, n, entries, entry_of);
    next->bed = detail::voice_bed(doc, rate, next->inputs.speech, muted);
    next->bed_stereo = next->bed.size() > 1;
    const std::vector<Element> all = next->all();
    if (next->bed.size() == 1 && std::any_of(all.begin(), all.end(), [](const Element& e) { return e.widens; }))
        next->bed.push_back(next->bed.front());
    next->ducking = mix::ducking(n, rate, next->inputs.speech, entries.placed);
    next->current = std::make_shared<Channels>(next->bed.size(), kavro_core::sound::Channel(n, 0.0f));
    mix::mix_span(*next->current, next->bed, rate, next->ducking, entries.placed, 0, n);
    return next;
}

void Premixer::State::find_change(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, std::size_t n,
                                  Change& change) const {
    change.items = ends_of(items, doc.project.items);
    change.layers = ends_of(overlays, doc.overlays);
    change.music = ends_of(music, doc.music);
    const EntryOf entry_of{doc, rate, muted, change.fresh.music};
    change.item_els = renew(doc.project.items, item_els, change.items, rate, n, entry_of, change);
    change.layer_els = renew(doc.overlays, overlay_els, change.layers, rate, n, entry_of, change);
    change.music_els = renew(doc.music, music_els, change.music, rate, n, entry_of, change);
}

bool Premixer::State::reaches_every_sample(const std::vector<Element>& all, const std::vector<Element>& changed,
                                           const Change& change, std::uint32_t rate, std::size_t new_n) const {
    // Changes that reach every sample: the ducking's speech, whether the sum is soft-clipped, the channel count,
    // and (with a new length) a kept clip reaching the end, whose sound is prepared up to a second past the end.
    const bool is_ducking = ducks(all);
    const bool speech_changed =
        std::any_of(changed.begin(), changed.end(), [](const Element& e) { return e.speaks; }) || new_n != n;
    const bool soft_clip = std::any_of(all.begin(), all.end(), [](const Element& e) { return e.audible; });
    const bool widened = bed_stereo || std::any_of(all.begin(), all.end(), [](const Element& e) { return e.widens; });
    const double shorter = static_cast<double>(std::min(new_n, n));
    const auto reaches_end = [&](const Element& e) { return e.entry && !(e.end * rate < shorter - rate - 2); };
    const bool kept_at_end = new_n != n && std::any_of(change.kept.begin(), change.kept.end(), reaches_end);
    return is_ducking != ducks(this->all()) || (is_ducking && speech_changed) || soft_clip != ducking.soft_clip ||
           widened != stereo() || kept_at_end;
}

void Premixer::State::take(const EditorDoc& doc, Change& change, std::uint32_t rate, std::size_t new_n) {
    items = doc.project.items;
    overlays = doc.overlays;
    music = doc.music;
    item_els = std::move(change.item_els);
    overlay_els = std::move(change.layer_els);
    music_els = std::move(change.music_els);
    if (new_n != n) {
        ducking.curve = mix::ducking(new_n, rate, inputs.speech, {}).curve;
        n = new_n;
    }
}

std::shared_ptr<Channels> Premixer::State::writable(std::size_t new_n) {
    std::shared_ptr<Channels> out;
    if (spare && spare.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);  // readers that let go of it are done reading
        out = std::move(spare);
        const std::size_t len = current->front().size();
        for (std::size_t c = 0; c < out->size(); ++c) {
            Channel& to = (*out)[c];
            const Channel& from = (*current)[c];
            to.resize(len);
            for (const Span& span : spare_stale)
                std::copy(from.begin() + static_cast<std::ptrdiff_t>(std::min(span.first, len)),
                          from.begin() + static_cast<std::ptrdiff_t>(std::min(span.second, len)),
                          to.begin() + static_cast<std::ptrdiff_t>(std::min(span.first, len)));
        }
    } else {
        out = std::make_shared<Channels>(*current);
    }
    for (Channel& c : *out) c.resize(new_n, 0.0f);
    return out;
}

std::vector<mix::PlacedClip> Premixer::State::sounding(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted,
                                                       std::size_t new_n, Change& change,
                                                       const std::vector<Span>& dirty, Entries& used) const {
    const auto reaches = [&](const Element& e) {
        if (!e.audible) return false;
        const Span x = extent(e, rate, new_n);
        return std::any_of(dirty.begin(), dirty.end(),
                           [&](const Span& d) { return x.first < d.second && d.first < x.second; });
    };
    std::vector<mix::PlacedClip> placed;
    std::size_t next_fresh = 0;
    const EntryOf entry_of{doc, rate, muted, used.music};
    const auto gather = [&](const auto& list, const std::vector<Element>& els, Change::Ends ends) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const bool is_fresh = i >= ends.head && i + ends.tail < list.size();
            if (is_fresh) {
                if (els[i].entry) {
                    if (reaches(els[i])) placed.push_back(std::move(change.fresh.placed[next_fresh]));
                    ++next_fresh;
                }
            } else if (reaches(els[i])) {
                if (auto m = entry_of(list[i])) {
                    used.entries.push_back(std::move(*m));
                    placed.push_back(mix::place(used.entries.back(), rate, new_n));
                }
            }
        }
    };
    gather(doc.project.items, item_els, change.items);
    gather(doc.overlays, overlay_els, change.layers);
    gather(doc.music, music_els, change.music);
    return placed;
}

Premixer::Premixer() = default;
Premixer::~Premixer() = default;

void Premixer::forget() { state_.reset(); }

std::size_t premix_frames(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted) {
    detail::Lengths lengths;
    return detail::heard_frames(doc, rate, muted, lengths);
}

std::optional<std::size_t> measured_premix_frames(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted) {
    detail::Lengths lengths{.measured_only = true};
    const std::size_t n = detail::heard_frames(doc, rate, muted, lengths);
    if (lengths.unmeasured) return std::nullopt;
    return n;
}

std::size_t premix_frames_at_most(const EditorDoc& doc, std::uint32_t rate) { return detail::frames_of(doc, rate); }

bool premixed_whole(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted) {
    // The length past which a music clip is prepared in windows: a whole premix holds none such.
    const auto whole = static_cast<std::size_t>(detail::LONG_CLIP_SECONDS * rate);
    return premix_frames_at_most(doc, rate) <= whole || premix_frames(doc, rate, muted) <= whole;
}

Premixer::Mixed Premixer::mix(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted) {
    Inputs inputs = inputs_of(doc, rate, muted);
    const std::size_t n = premix_frames(doc, rate, muted);
    State* s = state_.get();
    const auto whole = [&] {
        state_.reset();  // its buffers go before the new one is made
        std::size_t held = 0;
        state_ = State::made(doc, rate, muted, std::move(inputs), n, held);
        return Mixed{state_->current, n, true, held};
    };
    if (s == nullptr || !(s->inputs == inputs)) return whole();

    Change change;
    s->find_change(doc, rate, muted, n, change);
    const std::vector<Element> changed = change.changed();
    if (s->reaches_every_sample(change.all(), changed, change, rate, n)) return whole();

    std::vector<Span> dirty = dirty_spans(changed, rate, n, s->n);
    s->take(doc, change, rate, n);
    if (dirty.empty()) return Mixed{s->current, 0, false};

    std::shared_ptr<Channels> out = s->writable(n);
    Entries used;
    const std::vector<mix::PlacedClip> placed = s->sounding(doc, rate, muted, n, change, dirty, used);
    std::size_t remixed = 0;
    for (const Span& span : dirty) {
        mix::mix_span(*out, s->bed, rate, s->ducking, placed, span.first, span.second);
        remixed += span.second - span.first;
    }
    s->spare = std::move(s->current);
    s->current = out;
    s->spare_stale = std::move(dirty);
    return Mixed{out, remixed, false};
}

}  // namespace kavro_export::sound
