#include "kavro_text/captions/burn.h"

#include "kavro_os/memory.h"
#include "kavro_text/canvas.h"
#include "kavro_text/canvas/text.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/live.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::captions::burn {
namespace {

namespace rl = kavro_render::live;

// The name of the plain look in the keys of kept page pictures.
constexpr std::string_view PLAIN_LOOK = "plain";
// The process's page cache: some 40 pages of a 1080p frame (a page is about 1920 × 200 pixels).
constexpr std::size_t PAGE_CACHE_BYTES = 64ULL << 20;

// The plain template drawing a whole text as one page: no rule cuts it and it takes as many lines as it needs.
const captions::types::CaptionTemplate& one_page_plain() {
    static const captions::types::CaptionTemplate look = [] {
        auto t = *captions::templates::plain_template();
        t.layout.splitters.clear();
        t.layout.max_lines = 1000;
        return t;
    }();
    return look;
}

}  // namespace

std::optional<rl::LivePicture> paint_page(const kavro_text::fonts::book::BookPtr& fonts, std::string_view text,
                                          std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || !fonts) return std::nullopt;
    std::vector<TimedWord> words;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = text.find_first_not_of(" \t\r\n", i);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
        words.push_back(TimedWord{std::string(text.substr(start, end - start)), 0, 0, false});
        i = end;
    }
    if (words.empty()) return std::nullopt;
    auto measure = layout::CanvasMeasure::over(fonts);
    if (!measure) return std::nullopt;
    const auto input = track::track_input(words, std::nullopt, one_page_plain(), 1.0);
    const auto laid = layout::layout_captions(input.words, input.look, *measure, input.extras, width, height);
    if (laid.pages.empty()) return std::nullopt;
    return track::paint_at(laid, fonts, laid.pages.front().start, width, height, track::Band::FrameWide);
}

PagePictures::PagePictures(std::size_t budget_bytes) : budget_(budget_bytes) {}

std::shared_ptr<const rl::LivePicture> PagePictures::page(const kavro_text::fonts::book::BookPtr& fonts,
                                                          std::string_view text, std::uint32_t width,
                                                          std::uint32_t height) {
    return page(fonts, PLAIN_LOOK, text, width, height, [&] { return paint_page(fonts, text, width, height); });
}

std::shared_ptr<const rl::LivePicture> PagePictures::page(const kavro_text::fonts::book::BookPtr& fonts,
                                                          std::string_view look, std::string_view text,
                                                          std::uint32_t width, std::uint32_t height,
                                                          const Paint& paint) {
    Key key{fonts.get(), std::string(look), std::string(text), width, height};
    {
        const std::lock_guard lock(mutex_);
        if (auto it = kept_.find(key); it != kept_.end()) {
            it->second.tick = ++tick_;
            ++hits_;
            return it->second.picture;
        }
    }
    // Painted outside the lock: another page, or another host's frame, need not wait for this one.
    auto painted = paint();
    std::shared_ptr<const rl::LivePicture> picture;
    if (painted) picture = std::make_shared<const rl::LivePicture>(std::move(*painted));
    const bool keep = !kavro_os::memory::short_of_memory();
    const std::lock_guard lock(mutex_);
    ++paints_;
    if (!keep) {
        kept_.clear();
        bytes_ = 0;
        return picture;
    }
    // Two hosts may have painted the same page at once: the first kept picture stays.
    auto [it, added] = kept_.try_emplace(std::move(key), Kept{picture, fonts, 0});
    it->second.tick = ++tick_;
    std::shared_ptr<const rl::LivePicture> out = it->second.picture;
    if (added) {
        bytes_ += cost(it->first, it->second);
        trim();
    }
    return out;
}

std::size_t PagePictures::cost(const Key& key, const Kept& kept) {
    // The key's text counts too, so that pages showing nothing cannot pile up unbounded.
    return (kept.picture ? kept.picture->rgba.size() : 0) + key.text.size() + sizeof(Key) + sizeof(Kept);
}

void PagePictures::trim() {
    while (bytes_ > budget_ && !kept_.empty()) {
        const auto oldest = std::min_element(
            kept_.begin(), kept_.end(), [](const auto& a, const auto& b) { return a.second.tick < b.second.tick; });
        bytes_ -= cost(oldest->first, oldest->second);
        kept_.erase(oldest);
    }
}

void PagePictures::set_budget(std::size_t budget_bytes) {
    const std::lock_guard lock(mutex_);
    budget_ = budget_bytes;
    trim();
}

void PagePictures::clear() {
    const std::lock_guard lock(mutex_);
    kept_.clear();
    bytes_ = 0;
}

std::size_t PagePictures::bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

std::size_t PagePictures::size() const {
    const std::lock_guard lock(mutex_);
    return kept_.size();
}

std::uint64_t PagePictures::hits() const {
    const std::lock_guard lock(mutex_);
    return hits_;
}

std::uint64_t PagePictures::paints() const {
    const std::lock_guard lock(mutex_);
    return paints_;
}

PagePictures& page_pictures() {
    static PagePictures cache(PAGE_CACHE_BYTES);
    return cache;
}
}  // namespace kavro_text::captions::burn
