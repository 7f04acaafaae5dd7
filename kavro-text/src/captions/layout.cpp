#include "kavro_text/captions/layout.h"

#include "kavro_text/canvas/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace kavro_text::captions::layout {
namespace {

using paging::CaptionWord;
using types::CaptionTemplate;
using types::CaptionTextStyle;

constexpr std::string_view URDU_DEFAULT = "Noto Nastaliq Urdu";
// Added to every decoration reach so that antialiased edges keep clear of the picture's border.
constexpr double PAD_SLACK_EM = 0.04;
// Cut costs past the room of the page: any cut that fits wins over one that does not.
constexpr double OVERFLOW_COST = 1'000'000;

std::string number_text(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15)
        return fmt::format("{}", static_cast<long long>(v));
    return fmt::format("{}", v);
}

// The widths of one word range measured at one size.
struct Measured {
    std::vector<double> widths;
    double space = 0;
    double size = 0;
};

struct Block {
    Measured m;
    std::vector<std::vector<std::size_t>> lines;  // indexes relative to `first`
    std::size_t first = 0, end = 0;
};

// What every step of one layout shares.
struct Job {
    std::span<const CaptionWord> words;
    std::vector<bidi::Direction> dirs;
    const CaptionTextStyle& style;
    Measure& measure;
    double font_size = 0, smallest = 0, max_width = 0;
    std::size_t max_lines = 1;
    std::vector<Block> blocks;

    Measured measure_range(std::size_t first, std::size_t end, double size) const {
        Measured m;
        m.size = size;
        const CaptionFont font = caption_font(style, size);
        const CaptionFont plain = plain_font(style, size);
        m.widths.reserve(end - first);
        for (std::size_t i = first; i < end; ++i)
            m.widths.push_back(measure.width(words[i].text, dirs[i] == bidi::Direction::Rtl ? plain : font));
        m.space = measure.width(" ", font) + size * style.word_spacing_em.value_or(0);
        return m;
    }

    // Index of the most even cut in two, 1 when there is no choice.
    static std::size_t best_cut(const Measured& m, double limit) {
        const std::size_t n = m.widths.size();
        double total = 0;
        for (const double w : m.widths) total += w;
        std::size_t best = 1;
        double best_cost = std::numeric_limits<double>::infinity();
        double left = 0;
        for (std::size_t k = 1; k < n; ++k) {
            left += m.widths[k - 1];
            const double l = left + m.space * static_cast<double>(k - 1);
            const double r = (total - left) + m.space * static_cast<double>(n - k - 1);
            const double cost = std::abs(l - r) + (std::max(l, r) > limit ? OVERFLOW_COST : 0);
            if (cost < best_cost) {
                best_cost = cost;
                best = k;
            }
        }
        return best;
    }

    static std::pair<double, double> sides(const Measured& m, std::size_t k) {
        double l = 0, r = 0;
        for (std::size_t i = 0; i < m.widths.size(); ++i) (i < k ? l : r) += m.widths[i];
        l += m.space * static_cast<double>(k - 1);
        r += m.space * static_cast<double>(m.widths.size() - k - 1);
        return {l, r};
    }

    void fit(std::size_t first, std::size_t end) {
        Measured m = measure_range(first, end, font_size);
        auto lines = wrap(m, max_width);
        const std::size_t n = end - first;
        if (lines.size() > max_lines && smallest < font_size) {
            double single = m.space * static_cast<double>(n - 1);
            for (const double w : m.widths) single += w;
            const double ratio =
                max_lines == 1 ? single / max_width : std::sqrt(static_cast<double>(lines.size()) / max_lines);
            m = measure_range(first, end, std::max(smallest, font_size / ratio));
            lines = wrap(m, max_width + 0.01);
        }
        if (lines.size() > max_lines && n >= 2) {
            const Measured at_size = measure_range(first, end, font_size);
            const std::size_t k = best_cut(at_size, max_width * static_cast<double>(max_lines));
            fit(first, first + k);
            fit(first + k, end);
            return;
        }
        const auto widest = [&] { return *std::max_element(m.widths.begin(), m.widths.end()); };
        if (widest() > max_width) {
            m = measure_range(first, end, m.size * max_width / widest());
            if (const double ratio = widest() / max_width; ratio > 1) m = measure_range(first, end, m.size / ratio);
            lines = wrap(m, max_width + 0.01);
        }
        if (lines.size() == 2 && n > 2) {
            const std::size_t k = best_cut(m, max_width);
            const auto [l, r] = sides(m, k);
            if (l <= max_width && r <= max_width) {
                lines.assign(2, {});
                for (std::size_t i = 0; i < n; ++i) lines[i < k ? 0 : 1].push_back(i);
            }
        }
        blocks.push_back(Block{std::move(m), std::move(lines), first, end});
    }

    static std::vector<std::vector<std::size_t>> wrap(const Measured& m, double max) {
        std::vector<std::vector<std::size_t>> lines;
        double w = 0;
        for (std::size_t i = 0; i < m.widths.size(); ++i) {
            if (!lines.empty() && w + m.space + m.widths[i] <= max) {
                lines.back().push_back(i);
                w += m.space + m.widths[i];
            } else {
                lines.push_back({i});
                w = m.widths[i];
            }
        }
        return lines;
    }
};

double clamp_lo_first(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

CaptionFont caption_font(const CaptionTextStyle& style, double size_px) {
    return CaptionFont{style.font_family,
                       style.fallback_families.value_or(std::vector<std::string>{}),
                       style.urdu_family,
                       style.font_weight,
                       size_px,
                       size_px * style.letter_spacing_em,
                       style.italic.value_or(false)};
}

CaptionFont plain_font(const CaptionTextStyle& style, double size_px) {
    CaptionFont f = caption_font(style, size_px);
    f.weight = style.bold.value_or(style.font_weight >= 600) ? 700 : 400;
    f.spacing = 0;
    f.italic = false;
    return f;
}

std::string caption_font_css(const CaptionFont& font) {
    std::vector<std::string_view> families{font.family};
    for (const auto& f : font.fallbacks) families.push_back(f);
    families.push_back(font.urdu ? std::string_view(*font.urdu) : URDU_DEFAULT);
    std::string list;
    std::set<std::string_view> seen;
    for (const auto f : families) {
        if (!seen.insert(f).second) continue;
        if (!list.empty()) list += ", ";
        list += fmt::format("\"{}\"", f);
    }
    return fmt::format("{}{} {}px {}, system-ui, -apple-system, \"Segoe UI\", sans-serif", font.italic ? "italic " : "",
                       number_text(font.weight), number_text(font.size), list);
}

CanvasMeasure::CanvasMeasure(canvas::Canvas canvas) : canvas_(std::move(canvas)) {}

std::optional<CanvasMeasure> CanvasMeasure::over(const canvas::BookPtr& fonts) {
    if (!fonts) return std::nullopt;
    auto c = canvas::Canvas::create(4, 4, fonts);
    if (!c) return std::nullopt;
    return CanvasMeasure(std::move(*c));
}

void CanvasMeasure::ready(const CaptionFont& font, bool rtl) {
    std::string css = caption_font_css(font);
    if (css != css_) {
        canvas_.set_font(css);
        css_ = std::move(css);
    }
    canvas_.set_letter_spacing(std::isfinite(font.spacing) ? static_cast<float>(font.spacing) : 0.0F);
    canvas_.state.rtl = rtl;
}

CanvasMeasure::Widths& CanvasMeasure::widths_of(const CaptionFont& font) {
    if (last_widths_ != nullptr && last_font_ == font) return *last_widths_;
    last_font_ = font;
    last_widths_ = &widths_[fmt::format("{}|{}", caption_font_css(font), font.spacing)];
    return *last_widths_;
}

double CanvasMeasure::width(std::string_view text, const CaptionFont& font) {
    Widths& widths = widths_of(font);
    if (const auto it = widths.find(text); it != widths.end()) return it->second;
    ready(font, bidi::word_direction(text) == bidi::Direction::Rtl);
    const double w = canvas::text::measure(canvas_, text).width;
    widths.emplace(std::string(text), w);
    ++kept_;
    return w;
}

Metrics CanvasMeasure::metrics(const CaptionFont& font) {
    if (last_metrics_ && last_metrics_->first == font) return last_metrics_->second;
    std::string key = caption_font_css(font);
    if (const auto it = metrics_.find(key); it != metrics_.end()) {
        last_metrics_ = std::pair{font, it->second};
        return it->second;
    }
    ready(font, false);
    const Metrics m{canvas::text::measure(canvas_, "H").box_ascent, canvas::text::measure(canvas_, "g").box_descent};
    metrics_.emplace(std::move(key), m);
    last_metrics_ = std::pair{font, m};
    return m;
}

std::optional<Metrics> CanvasMeasure::text_metrics(std::string_view text, const CaptionFont& font) {
    ready(font, true);
    const auto t = canvas::text::measure(canvas_, text);
    ready(font, false);
    return Metrics{t.box_ascent, t.box_descent};
}

std::optional<std::size_t> CaptionLayout::page_at(double t) const {
    const auto it =
        std::upper_bound(pages.begin(), pages.end(), t, [](double v, const LaidPage& p) { return v < p.start; });
    if (it == pages.begin()) return std::nullopt;
    const auto i = static_cast<std::size_t>(std::prev(it) - pages.begin());
    return t < pages[i].end ? std::optional(i) : std::nullopt;
}

double decoration_pad_em(const CaptionTemplate& look) {
    const auto& s = look.text;
    double pad = 0;
    if (s.stroke) pad = std::max(pad, s.stroke->width_em);
    if (s.shadow) pad = std::max(pad, std::abs(s.shadow->offset_y_em) + s.shadow->blur_em);
    if (s.background) pad = std::max(pad, s.background->pad_y_em);
    if (look.active && look.active->box) pad = std::max(pad, look.active->box->pad_y_em);
    return pad + PAD_SLACK_EM;
}

namespace {

// One block placed as a page.
LaidPage place_block(const Job& job, const Block& b, const paging::PageTime& time, const CaptionTemplate& look,
                     double W, double H, bool continued) {
    const auto& style = look.text;
    const double vmin = std::min(W, H);
    const double m2 = vmin * 0.02;
    const types::Place& place = look.position.for_frame(W, H);
    LaidPage page;
    page.start = time.start;
    page.end = time.end;
    page.gap_after = time.gap_after;
    page.continued = continued;
    page.size = b.m.size;
    const Metrics fm = job.measure.metrics(caption_font(style, b.m.size));
    page.ascent = fm.ascent;
    page.descent = fm.descent;
    std::string rtl_text;
    std::size_t ltr = 0, rtl = 0;
    std::optional<bidi::Direction> first_dir;
    for (std::size_t i = b.first; i < b.end; ++i) {
        const auto d = job.dirs[i];
        if (d == bidi::Direction::Rtl) {
            if (!rtl_text.empty()) rtl_text += ' ';
            rtl_text += job.words[i].text;
            ++rtl;
        } else if (d == bidi::Direction::Ltr) {
            ++ltr;
        }
        if (!first_dir && d != bidi::Direction::Neutral) first_dir = d;
    }
    if (!rtl_text.empty()) {
        if (auto tm = job.measure.text_metrics(rtl_text, plain_font(style, b.m.size))) {
            page.ascent = std::max(page.ascent, tm->ascent);
            page.descent = std::max(page.descent, tm->descent);
        }
    } else if (style.letter_case == "upper") {
        page.descent = 0;
    }
    page.rtl = rtl > ltr || (rtl == ltr && first_dir == bidi::Direction::Rtl);
    const double step = std::max(style.line_height * b.m.size, page.ascent + page.descent);
    const double block_h = page.descent + page.ascent + step * static_cast<double>(b.lines.size() - 1);
    const double margin = b.m.size * decoration_pad_em(look);
    double top = place.y_pct / 100 * H - block_h / 2;
    top = clamp_lo_first(top, m2 + margin, H - m2 - margin - block_h);
    page.top = top;
    page.bottom = top + block_h;

    std::vector<double> widths;
    for (const auto& line : b.lines) {
        double w = b.m.space * static_cast<double>(line.size() - 1);
        for (const std::size_t i : line) w += b.m.widths[i];
        widths.push_back(w);
    }
    const double widest = *std::max_element(widths.begin(), widths.end());
    const double cx = place.x_pct.value_or(50) / 100 * W;
    const double lo = m2 + margin;
    const double left = std::min(std::max(cx - widest / 2, lo), std::max(lo, W - lo - widest));
    const std::string align = style.align.value_or("center");
    for (std::size_t j = 0; j < b.lines.size(); ++j) {
        LaidLine line;
        line.words.reserve(b.lines[j].size());
        line.width = widths[j];
        line.baseline = top + page.ascent + step * static_cast<double>(j);
        if (align == "left") {
            line.x = left;
        } else if (align == "right") {
            line.x = left + widest - line.width;
        } else {
            line.x = std::min(std::max(cx - line.width / 2, lo), std::max(lo, W - lo - line.width));
        }
        std::vector<bidi::Direction> dirs;
        std::vector<bool> digits;
        for (const std::size_t i : b.lines[j]) {
            const auto& w = job.words[b.first + i];
            dirs.push_back(job.dirs[b.first + i]);
            digits.push_back(std::any_of(w.text.begin(), w.text.end(), [](char c) { return c >= '0' && c <= '9'; }));
            line.words.push_back(
                LaidWord{w.text, w.start, w.end, 0, b.m.widths[i], dirs.back() == bidi::Direction::Rtl});
        }
        double x = line.x;
        for (const std::size_t k :
             bidi::visual_order(dirs, digits, page.rtl ? bidi::Direction::Rtl : bidi::Direction::Ltr)) {
            line.words[k].x = x;
            x += line.words[k].width + b.m.space;
        }
        page.lines.push_back(std::move(line));
    }
    const auto& fw = job.words[b.first];
    const auto& lw = job.words[b.end - 1];
    if (fw.source.second > fw.source.first && lw.source.second > lw.source.first)
        page.source = std::pair{fw.source.first, lw.source.second};
    return page;
}

}  // namespace

CaptionLayout layout_captions(std::span<const CaptionWord> words, const CaptionTemplate& look, Measure& measure,
                              const LayoutExtras& extras, double W, double H) {
    CaptionLayout out;
    out.look = std::make_shared<const CaptionTemplate>(look);
    out.width = W;
    out.height = H;
    if (words.empty() || !(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return out;
    const double vmin = std::min(W, H);
    const types::Place& place = look.position.for_frame(W, H);
    Job job{words, {}, look.text, measure, 0, 0, 0, 1, {}};
    job.font_size = vmin * look.text.size_vmin / 100;
    // A size that is not a positive finite number cannot be drawn: such a style falls back to the plain size.
    if (!(job.font_size > 0) || !std::isfinite(job.font_size) || job.font_size > vmin * 4)
        job.font_size = std::clamp(std::isfinite(job.font_size) ? job.font_size : 0.0, 1.0, vmin * 4);
    job.smallest = job.font_size;
    if (look.text.auto_fit) {
        const double s = vmin * look.text.auto_fit->min_vmin / 100;
        if (s > 0 && std::isfinite(s)) job.smallest = std::min(job.font_size, s);
    }
    job.max_width = W * place.max_width_pct / 100;
    if (!(job.max_width >= 1) || !std::isfinite(job.max_width)) job.max_width = std::max(1.0, W * 0.8);
    job.max_lines = static_cast<std::size_t>(
        std::clamp(std::isfinite(look.layout.max_lines) ? look.layout.max_lines : 1.0, 1.0, 1000.0));
    for (const auto& w : words) job.dirs.push_back(bidi::word_direction(w.text));

    const bool has_breaks =
        extras.breaks && std::find(extras.breaks->begin(), extras.breaks->end(), true) != extras.breaks->end();
    const auto groups = paging::page_groups(words, look.layout, has_breaks ? extras.breaks : std::nullopt);
    std::vector<bool> natural(words.size(), false);
    natural[0] = true;
    for (const auto& g : groups) natural[g.start] = true;
    for (const auto& g : groups)
        if (g.end > g.start) job.fit(g.start, g.end);

    std::vector<paging::WordGroup> ranges;
    ranges.reserve(job.blocks.size());
    out.pages.reserve(job.blocks.size());
    for (const auto& b : job.blocks) ranges.push_back({b.first, b.end});
    const double end = extras.end.value_or(words.back().end);
    const auto times = paging::page_times(ranges, words, look.layout, end);
    for (std::size_t i = 0; i < job.blocks.size(); ++i) {
        const auto& b = job.blocks[i];
        out.pages.push_back(place_block(job, b, times[i], look, W, H, !natural[b.first]));
    }
    return out;
}

std::optional<Box> caption_box_at(const CaptionLayout& layout, double t) {
    const auto i = layout.page_at(t);
    if (!i || !layout.look) return std::nullopt;
    const auto& p = layout.pages[*i];
    const double margin = p.size * decoration_pad_em(*layout.look);
    Box box{std::numeric_limits<double>::infinity(), p.top - margin, -std::numeric_limits<double>::infinity(),
            p.bottom + margin};
    for (const auto& l : p.lines) {
        box.left = std::min(box.left, l.x - margin);
        box.right = std::max(box.right, l.x + l.width + margin);
    }
    return box;
}

}  // namespace kavro_text::captions::layout
