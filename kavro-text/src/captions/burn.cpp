#include "kavro_text/captions/burn.h"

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

std::optional<rl::LivePicture> PageLayout::picture(const rl::LiveDraw& draw) const {
    const auto page = page_at(draw.t);
    if (!page || *page >= texts_.size()) return std::nullopt;
    const auto w = live::world();
    if (!w || !w->fonts) return std::nullopt;
    return paint_page(w->fonts, texts_[*page], draw.frame.first, draw.frame.second);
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
