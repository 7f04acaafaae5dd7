#include "kavro_text/captions/burn.h"

#include "kavro_os/memory.h"
#include "kavro_text/canvas.h"
#include "kavro_text/canvas/text.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/live.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_text::captions::burn {
namespace {

namespace rl = kavro_render::live;

// The plain caption look.
constexpr double SIZE_OF_SHORT_SIDE = 0.06;
constexpr double LINE_HEIGHT = 1.15;
constexpr double OUTLINE_EM = 0.08;
constexpr double WIDTH_LANDSCAPE = 0.80;
constexpr double WIDTH_PORTRAIT = 0.86;
constexpr double CENTRE_LANDSCAPE = 0.82;
constexpr double CENTRE_PORTRAIT = 0.66;
constexpr std::string_view FONT = "Montserrat, sans-serif";
// The name of that look in the keys of kept page pictures.
constexpr std::string_view PLAIN_LOOK = "plain";
// The process's page cache: some 40 pages of a 1080p frame (a page is about 1920 × 200 pixels).
constexpr std::size_t PAGE_CACHE_BYTES = 64ULL << 20;

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\r\n", i);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
        out.emplace_back(text.substr(start, end - start));
        i = end;
    }
    return out;
}

// Greedy lines no wider than `max_w`; a word wider than that stands on a line of its own.
std::vector<std::string> wrap(const canvas::Canvas& c, const std::vector<std::string>& words, double max_w) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& w : words) {
        const std::string tried = line.empty() ? w : line + " " + w;
        if (!line.empty() && canvas::text::measure(c, tried).width > max_w) {
            lines.push_back(std::move(line));
            line = w;
        } else {
            line = tried;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::uint64_t fnv1a(std::string_view s, std::uint64_t h) {
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

}  // namespace

std::optional<rl::LivePicture> paint_page(const fonts::book::BookPtr& fonts, std::string_view text, std::uint32_t width,
                                          std::uint32_t height) {
    const std::vector<std::string> words = words_of(text);
    if (words.empty() || width == 0 || height == 0 || !fonts) return std::nullopt;
    const bool portrait = height > width;
    const double size = std::max(1.0, SIZE_OF_SHORT_SIDE * std::min(width, height));
    const double outline = OUTLINE_EM * size;
    const double line_h = LINE_HEIGHT * size;
    const double max_w = (portrait ? WIDTH_PORTRAIT : WIDTH_LANDSCAPE) * width;

    auto measurer = canvas::Canvas::create(8, 8, fonts);
    if (!measurer) return std::nullopt;
    const std::string font = fmt::format("800 {}px {}", size, FONT);
    measurer->set_font(font);
    const std::vector<std::string> lines = wrap(*measurer, words, max_w);

    // The picture covers the frame's width and the lines' height with room for the outline.
    const double block_h = line_h * static_cast<double>(lines.size());
    const double centre_y = (portrait ? CENTRE_PORTRAIT : CENTRE_LANDSCAPE) * height;
    const double pad = std::ceil(outline + size * 0.25);
    const auto top = static_cast<std::int32_t>(std::floor(centre_y - block_h / 2 - pad));
    const auto pic_h = static_cast<std::uint32_t>(std::ceil(block_h + 2 * pad));
    auto c = canvas::Canvas::create(width, pic_h, fonts);
    if (!c) return std::nullopt;
    c->set_font(font);
    c->state.text_align = canvas::TextAlign::Center;
    c->state.text_baseline = canvas::TextBaseline::Middle;
    c->state.line_join = canvas::LineJoin::Round;
    c->set_line_width(2 * outline);  // half of a stroke lies under the fill
    c->set_stroke_color("#000000");
    c->set_fill_color("#FFFFFF");
    const double first_y = centre_y - static_cast<double>(top) - block_h / 2 + line_h / 2;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double y = first_y + line_h * static_cast<double>(k);
        c->stroke_text(lines[k], width / 2.0, y);
        c->fill_text(lines[k], width / 2.0, y);
    }
    return rl::LivePicture{c->rgba(), 0, top, width, pic_h};
}

PagePictures::PagePictures(std::size_t budget_bytes) : budget_(budget_bytes) {}

std::shared_ptr<const rl::LivePicture> PagePictures::page(const fonts::book::BookPtr& fonts, std::string_view text,
                                                          std::uint32_t width, std::uint32_t height) {
    Key key{fonts.get(), std::string(PLAIN_LOOK), std::string(text), width, height};
    {
        const std::lock_guard lock(mutex_);
        if (auto it = kept_.find(key); it != kept_.end()) {
            it->second.tick = ++tick_;
            ++hits_;
            return it->second.picture;
        }
    }
    // Painted outside the lock: another page, or another host's frame, need not wait for this one.
    auto painted = paint_page(fonts, text, width, height);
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

PageLayout::PageLayout(std::vector<Page> pages, std::vector<std::string> texts)
    : CaptionLayout(std::move(pages)), texts_(std::move(texts)) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < this->pages().size(); ++i) {
        h = fnv1a(fmt::format("{}|{}|", this->pages()[i].start, this->pages()[i].end), h);
        h = fnv1a(i < texts_.size() ? texts_[i] : std::string_view(), h);
        h = fnv1a("\n", h);
    }
    form_ = fmt::format("captions:{:016x}", h);
}

bool PageLayout::equals(const rl::LivePayload& other) const {
    const auto* o = dynamic_cast<const PageLayout*>(&other);
    return o != nullptr && o->pages() == pages() && o->texts_ == texts_;
}

std::string PageLayout::text_form() const { return form_; }

std::shared_ptr<const rl::LivePicture> PageLayout::shared_picture(const rl::LiveDraw& draw) const {
    const auto page = page_at(draw.t);
    if (!page || *page >= texts_.size()) return nullptr;
    const auto w = live::world();
    if (!w || !w->fonts) return nullptr;
    return page_pictures().page(w->fonts, texts_[*page], draw.frame.first, draw.frame.second);
}

std::optional<rl::LivePicture> PageLayout::picture(const rl::LiveDraw& draw) const {
    auto shared = shared_picture(draw);
    if (!shared) return std::nullopt;
    return *shared;
}

std::shared_ptr<const PageLayout> captions_of_track(const kavro_core::model::Project& project, std::size_t n) {
    std::vector<PageLayout::Page> pages;
    std::vector<std::string> texts;
    for (auto& cue : caption_cues_of(project, n)) {
        // Pages are in time order; one that would overlap the previous one starts where that one ends.
        const double start = pages.empty() ? cue.start : std::max(cue.start, pages.back().end);
        if (!(cue.end > start)) continue;
        pages.push_back({start, cue.end});
        texts.push_back(std::move(cue.text));
    }
    if (pages.empty()) return nullptr;
    return std::make_shared<const PageLayout>(std::move(pages), std::move(texts));
}

std::vector<kavro_render::captions::ShownLayout> shown_layouts(const kavro_core::model::Project& project) {
    std::vector<kavro_render::captions::ShownLayout> out;
    for (std::size_t n = 0; n <= language_count(project); ++n)
        if (auto layout = captions_of_track(project, n))
            out.push_back(
                {kavro_render::captions::track_id(n, n == 0 ? "" : language_code(project, n)), std::move(layout)});
    return out;
}

}  // namespace kavro_text::captions::burn
