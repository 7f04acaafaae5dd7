// A caption track laid out for burning in: its pages, drawn at a frame size, and the layouts of a project's tracks.
#include "kavro_text/captions/burn.h"

#include "kavro_os/fnv.h"
#include "kavro_os/memory.h"
#include "kavro_text/canvas.h"
#include "kavro_text/canvas/text.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/paging.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/live.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_text::captions::burn {

namespace rl = kavro_render::live;

PageLayout::PageLayout(std::vector<Page> pages, std::vector<std::string> texts)
    : PageLayout(std::move(pages), std::move(texts), nullptr) {}

PageLayout::PageLayout(std::vector<Page> pages, std::vector<std::string> texts,
                       std::shared_ptr<const track::TrackInput> input)
    : CaptionLayout(std::move(pages)), texts_(std::move(texts)), input_(std::move(input)) {
    namespace fnv = kavro_os::fnv;
    std::uint64_t h = fnv::OFFSET_64;
    for (std::size_t i = 0; i < this->pages().size(); ++i) {
        h = fnv::fnv1a_64(fmt::format("{}|{}|", this->pages()[i].start, this->pages()[i].end), h);
        h = fnv::fnv1a_64(i < texts_.size() ? texts_[i] : std::string_view(), h);
        h = fnv::fnv1a_64("\n", h);
    }
    if (input_) {
        key_ = track::input_key(*input_);
        form_ = fmt::format("captions:{:016x}:{:016x}", h, key_);
    } else {
        form_ = fmt::format("captions:{:016x}", h);
    }
}

bool PageLayout::equals(const rl::LivePayload& other) const {
    const auto* o = dynamic_cast<const PageLayout*>(&other);
    if (o == nullptr || o->pages() != pages() || o->texts_ != texts_ || !o->input_ != !input_) return false;
    return !input_ || o->input_ == input_ || *o->input_ == *input_;
}

std::string PageLayout::text_form() const { return form_; }

namespace {

// The track's layout for a frame size, with the fonts it is drawn with.
std::pair<track::LayoutPtr, kavro_text::fonts::book::BookPtr> laid_for(
    const std::shared_ptr<const track::TrackInput>& input, std::uint64_t key, std::uint32_t width,
    std::uint32_t height) {
    const auto w = live::world();
    if (!w || !w->fonts) return {};
    return {track::layout_cache().get(input, key, w->fonts, width, height), w->fonts};
}

}  // namespace

double PageLayout::draw_time(std::size_t page, double t, std::uint32_t width, std::uint32_t height) const {
    if (!input_) return CaptionLayout::draw_time(page, t, width, height);
    const auto [laid, fonts] = laid_for(input_, key_, width, height);
    const auto at = laid ? laid->page_at(t) : std::nullopt;
    if (!at) return t;
    // A still page is drawn once it has come in: at its start an entrance may leave it unseen.
    return track::still_at(*laid, *at, t) ? std::min(track::rest_time(*laid, *at), t) : t;
}

std::optional<layout::Box> PageLayout::box_at(double t, std::uint32_t width, std::uint32_t height) const {
    if (!input_) return std::nullopt;
    const auto laid = laid_for(input_, key_, width, height).first;
    return laid ? layout::caption_box_at(*laid, t) : std::nullopt;
}

std::shared_ptr<const rl::LivePicture> PageLayout::shared_picture(const rl::LiveDraw& draw) const {
    const auto page = page_at(draw.t);
    if (!page || *page >= texts_.size()) return nullptr;
    const auto [width, height] = draw.frame;
    if (!input_) {
        const auto w = live::world();
        if (!w || !w->fonts) return nullptr;
        return page_pictures().page(w->fonts, texts_[*page], width, height);
    }
    const auto [laid, fonts] = laid_for(input_, key_, width, height);
    const auto at = laid ? laid->page_at(draw.t) : std::nullopt;
    if (!at) return nullptr;
    auto paint = [&, &laid = laid, &fonts = fonts] { return track::paint_at(*laid, fonts, draw.t, width, height); };
    if (track::still_at(*laid, *at, draw.t))
        return page_pictures().page(fonts, fmt::format("track:{:016x}:{}", key_, *at), texts_[*page], width, height,
                                    paint);
    auto painted = paint();
    return painted ? std::make_shared<const rl::LivePicture>(std::move(*painted)) : nullptr;
}

std::optional<rl::LivePicture> PageLayout::picture(const rl::LiveDraw& draw) const {
    auto shared = shared_picture(draw);
    if (!shared) return std::nullopt;
    return *shared;
}

namespace {

// A page's last part as the picture may cut it holds at most this many words: a line of a caption holds far fewer,
// and the parts tried stay few on a page of thousands of words.
constexpr std::size_t MOST_WORDS_OF_A_LAST_PART = 32;

// The latest time a part of page `g` may end when the picture cuts the page further (more lines than its template
// allows): its last part is held its own minimum length from its later start, up to `next`, the start of the next
// page's words (the track's end after the last page).
double latest_part_end(std::span<const paging::CaptionWord> words, const paging::WordGroup& g,
                       const paging::PageLayout& layout, double next, const std::optional<std::vector<bool>>& breaks) {
    double out = 0;
    const std::size_t from =
        std::max(g.start + 1, g.end > MOST_WORDS_OF_A_LAST_PART ? g.end - MOST_WORDS_OF_A_LAST_PART : 0);
    for (std::size_t k = from; k < g.end; ++k) {
        const paging::WordGroup part{k, g.end};
        out = std::max(out, paging::page_times({&part, 1}, words, layout, next, breaks).front().end);
    }
    return out;
}

}  // namespace

std::shared_ptr<const PageLayout> captions_of_track(const kavro_core::model::Project& project, std::size_t n) {
    const auto source = track_source(project, n);
    const auto stored = settings::read_settings(track_settings(project, n));
    if (!source || !stored) return nullptr;
    const auto w = live::world();
    const templates::CaptionLibrary none;
    const auto& library = w && w->captions ? *w->captions : none;
    const auto look = settings::resolve_template(*stored, library);
    auto made = track::with_motion(
        track::track_input(source->words, source->breaks, look,
                           project.duration > 0 ? std::optional(project.duration) : std::nullopt, source->exact),
        stored->anim, library.animations());
    made.cuts = track::number_cuts(project);
    made.page_looks = track::page_looks(*stored, source->looks, library);
    // Shares the library's table (kept alive with it) rather than copying it into every input.
    if (w && w->captions)
        made.fonts = std::shared_ptr<const captions::fonts::FontTable>(w->captions, &w->captions->fonts());
    if (look.text_look && w) made.text_look = w->text_look(*look.text_look);
    auto input = std::make_shared<const track::TrackInput>(std::move(made));
    const auto& words = input->words;
    if (words.empty()) return nullptr;
    // The pages of the picture, grouped as the track's animations show its words.
    const auto shown = track_paging(track_settings(project, n), library);
    const auto groups = paging::page_groups(words, shown.layout, input->extras.breaks, shown.max_words);
    const auto& breaks = input->extras.breaks;
    const auto times =
        paging::page_times(groups, words, shown.layout, input->extras.end.value_or(words.back().end), breaks);
    std::vector<PageLayout::Page> pages;
    std::vector<std::string> texts;
    const double track_end = input->extras.end.value_or(words.back().end);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Pages are in time order; one that would overlap the previous one starts where that one ends.
        const double start = pages.empty() ? times[g].start : std::max(times[g].start, pages.back().end);
        const double next = g + 1 < groups.size() ? words[groups[g + 1].start].start : track_end;
        const double end = std::max(times[g].end, latest_part_end(words, groups[g], shown.layout, next, breaks));
        if (!(end > start)) continue;
        std::string text;
        for (std::size_t k = groups[g].start; k < groups[g].end; ++k) {
            if (!text.empty()) text += ' ';
            text += words[k].text;
        }
        pages.push_back({start, end});
        texts.push_back(std::move(text));
    }
    if (pages.empty()) return nullptr;
    return std::make_shared<const PageLayout>(std::move(pages), std::move(texts), std::move(input));
}

bool any_words_to_burn(const kavro_core::model::Project& project) {
    for (std::size_t n = 0; n <= language_count(project); ++n)
        if (const auto source = track_source(project, n); source && !source->words.empty()) return true;
    return false;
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
