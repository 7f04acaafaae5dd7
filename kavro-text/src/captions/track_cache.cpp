// The cache of laid-out caption tracks: a track's layout for a frame size, made once and shared, with each page's
// own look.
#include "kavro_text/captions/track.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::captions::track {
namespace {

// Layouts of some 16 tracks and picture sizes: a player and an export at once, each with a few languages.
constexpr std::size_t CACHE_LAYOUTS = 16;

// Each page whose first word a caption look reaches is drawn with that look's template, and plays the track's
// animations resolved with it.
void own_looks(layout::CaptionLayout& laid, const TrackInput& input) {
    const auto& looks = input.page_looks;
    // Pages kept from the layout before an edit come with the looks they had then.
    for (auto& page : laid.pages) {
        page.look = nullptr;
        page.look_motion = nullptr;
    }
    if (looks.of_word.empty()) return;
    std::vector<std::shared_ptr<const types::CaptionTemplate>> templates(looks.templates.size());
    std::vector<std::shared_ptr<const motion::CaptionMotion>> motions(looks.templates.size());
    for (auto& page : laid.pages) {
        if (!page.source || page.source->first >= looks.of_word.size()) continue;
        const auto k = looks.of_word[page.source->first];
        if (!k || *k >= templates.size()) continue;
        if (!templates[*k]) {
            templates[*k] = std::make_shared<const types::CaptionTemplate>(looks.templates[*k]);
            if (auto m = motion::caption_motion(looks.templates[*k], input.anim, input.anim_defs))
                motions[*k] = std::make_shared<const motion::CaptionMotion>(std::move(*m));
        }
        page.look = templates[*k];
        page.look_motion = motions[*k];
    }
}

}  // namespace

LayoutPtr LayoutCache::get(const std::shared_ptr<const TrackInput>& input, std::uint64_t key,
                           const kavro_text::fonts::book::BookPtr& fonts, double width, double height) {
    if (!input || !fonts) return nullptr;
    const std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
        if (e.key != key || e.fonts != fonts || e.width != width || e.height != height) continue;
        if (e.input != input && !(*e.input == *input)) continue;
        e.tick = ++tick_;
        return e.layout;
    }
    auto m = std::find_if(measurers_.begin(), measurers_.end(), [&](const Measurer& x) { return x.fonts == fonts; });
    if (m == measurers_.end()) {
        auto made = layout::CanvasMeasure::over(fonts);
        if (!made) return nullptr;
        measurers_.push_back({fonts, std::make_shared<layout::CanvasMeasure>(std::move(*made))});
        // Books are replaced rarely; the measurers of books that went stay few.
        if (measurers_.size() > 4) measurers_.erase(measurers_.begin());
        m = std::prev(measurers_.end());
    }
    // After an edit the track's previous layout on this picture keeps every page the edit leaves alone.
    const Entry* before = nullptr;
    for (const auto& e : entries_)
        if (e.fonts == fonts && e.width == width && e.height == height && (!before || e.tick > before->tick) &&
            e.input->look == input->look && e.input->extras.breaks == input->extras.breaks)
            before = &e;
    layout::LayoutExtras extras = input->extras;
    if (!input->cuts.empty()) extras.raise_zones = layout::number_zones(input->cuts, width, height);
    // The animations page the words as they show them: so many at a time, line by line when they roll.
    auto motion = motion::caption_motion(input->look, input->anim, input->anim_defs);
    if (motion) page_as_shown(extras, *motion);
    auto laid = std::make_shared<layout::CaptionLayout>(
        before ? layout::relayout_captions(*before->layout, before->input->words, input->words, input->look,
                                           *m->measure, extras, width, height)
               : layout::layout_captions(input->words, input->look, *m->measure, extras, width, height));
    laid->key = key;
    laid->text_look = input->text_look;
    laid->fonts = input->fonts;
    if (motion) laid->motion = std::make_shared<const motion::CaptionMotion>(std::move(*motion));
    own_looks(*laid, *input);
    ++made_;
    LayoutPtr out = std::move(laid);
    entries_.push_back({input, key, fonts, width, height, out, ++tick_});
    if (entries_.size() > capacity_) {
        entries_.erase(std::min_element(entries_.begin(), entries_.end(),
                                        [](const Entry& a, const Entry& b) { return a.tick < b.tick; }));
    }
    return out;
}

std::size_t LayoutCache::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::uint64_t LayoutCache::made() const {
    const std::lock_guard lock(mutex_);
    return made_;
}

void LayoutCache::clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
    measurers_.clear();
}

LayoutCache& layout_cache() {
    static LayoutCache cache(CACHE_LAYOUTS);
    return cache;
}

}  // namespace kavro_text::captions::track
