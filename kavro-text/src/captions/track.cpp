#include "kavro_text/captions/track.h"

#include "kavro_core/icu_text.h"
#include "kavro_text/captions/draw.h"

#include "kavro_core/number_card.h"
#include "kavro_os/fnv.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

namespace kavro_text::captions::track {
namespace {

// Layouts of some 16 tracks and picture sizes: a player and an export at once, each with a few languages.
constexpr std::size_t CACHE_LAYOUTS = 16;

struct Fnv {
    std::uint64_t h = kavro_os::fnv::OFFSET_64;
    void bytes(const void* p, std::size_t n) { h = kavro_os::fnv::fnv1a_64_bytes(p, n, h); }
    void text(std::string_view s) {
        bytes(s.data(), s.size());
        bytes("\0", 1);
    }
    void number(double v) { bytes(&v, sizeof v); }
};

// Whether a letter after `c` starts a word in title case: white space, a quote, an apostrophe, an opening bracket
// or a hyphen (a closing curly quote, as in "don’t", does not).
bool starts_title_word(UChar32 c) {
    static constexpr std::u32string_view LEADS = U"\"'\u201C\u2018([{-";
    return u_isUWhiteSpace(c) != 0 || LEADS.find(static_cast<char32_t>(c)) != std::u32string_view::npos;
}

// The word in the template's letter case: "upper", "lower" or "title" (lower case, with each letter that starts
// the text or follows white space, a quote, an opening bracket or a hyphen in upper case).
std::string cased(const std::string& text, const std::string& letter_case) {
    if (letter_case != "upper" && letter_case != "lower" && letter_case != "title") return text;
    icu::UnicodeString u = kavro_core::icu_text::from_utf8(text);
    if (letter_case == "upper") {
        u.toUpper(icu::Locale::getRoot());
    } else {
        u.toLower(icu::Locale::getRoot());
    }
    if (letter_case == "title") {
        icu::UnicodeString out;
        UChar32 before = U_SENTINEL;
        for (int32_t i = 0; i < u.length();) {
            const UChar32 c = u.char32At(i);
            const int32_t next = u.moveIndex32(i, 1);
            icu::UnicodeString one(u, i, next - i);
            if ((U_GET_GC_MASK(c) & U_GC_L_MASK) != 0 && (before == U_SENTINEL || starts_title_word(before))) {
                one.toUpper(icu::Locale::getRoot());
            }
            out.append(one);
            before = c;
            i = next;
        }
        u = std::move(out);
    }
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The room a style's decorations take beside the words, in em: outline, shadow, glow and boxes.
double side_pad_em(const types::CaptionTemplate& look) {
    const auto& s = look.text;
    double pad = 0;
    if (s.stroke) pad = std::max(pad, s.stroke->width_em);
    if (s.shadow) pad = std::max(pad, std::abs(s.shadow->offset_x_em) + s.shadow->blur_em);
    if (s.glow) pad = std::max(pad, std::abs(s.glow->offset_x_em) + s.glow->blur_em);
    if (s.background) pad = std::max(pad, s.background->pad_x_em + std::abs(s.background->offset_x_em.value_or(0)));
    if (look.active && look.active->box) pad = std::max(pad, look.active->box->pad_x_em);
    return std::isfinite(pad) ? pad : 0;
}

// How far the animations playing at a time may carry a page's things, read from their effects then: offsets in
// em, the largest scale and turn of the page as a whole and of its words and letters.
struct Spread {
    double x = 0, y = 0, scale = 1, turn = 0;  ///< em, em, factor, degrees (at most 90)
    bool off_centre = false;                   ///< scaled or tilted about a point off its centre
    void take(const anims::Fx& f) {
        auto size = [](const std::optional<double>& v) { return v && std::isfinite(*v) ? std::abs(*v) : 0.0; };
        // A blur spreads about three of its radii.
        const double blur = 3 * size(f.blur);
        x = std::max(x, size(f.x) + size(f.letter_spacing) * 8 + blur);
        y = std::max(y, size(f.y) + blur);
        // About an edge a scale grows the whole size one way, and a tilt past a right angle mirrors it over.
        off_centre = off_centre || (f.origin_x && *f.origin_x != 0.5) || (f.origin_y && *f.origin_y != 0.5);
        for (const auto* s : {&f.scale_x, &f.scale_y})
            if (*s && std::isfinite(**s)) scale = std::max(scale, std::abs(**s));
        // A tilt only narrows a thing; a turn or a skew sweeps its corners round.
        turn = std::max(turn, std::min(90.0, size(f.rotate) + size(f.skew_x)));
        // Shadows and glows reach past the letters by their offsets and blur, a few em at most.
        if (f.shadow || f.glow) {
            x = std::max(x, size(f.x) + 2);
            y = std::max(y, size(f.y) + 1);
        }
    }
};

struct Reach {
    Spread page, units;
};

Reach motion_reach(const motion::CaptionMotion& m, const layout::LaidPage& page, double t) {
    const auto letters = static_cast<double>(layout::letter_starts(page).back());
    double words = 0;
    for (const auto& l : page.lines) words += static_cast<double>(l.words.size());
    const auto effects = motion::page_effects(m, page.start, page.end, letters, t);
    Reach r;
    if (effects.page) r.page.take(*effects.page);
    for (const auto& [kind, f] : effects.units) {
        const double n = kind == anims::UnitKind::Letter ? letters : words;
        for (double k = 0; k < n; ++k) {
            anims::UnitInfo u;
            u.index = k, u.count = n, u.word_count = words, u.position = n > 1 ? k / (n - 1) : 0.5;
            u.random = anims::unit_random(k, kind);
            r.units.take(f(u));
        }
    }
    if (m.word.kind != motion::WordRun::Kind::None) {
        // Word animations hop, slam in from 2.2 times their size and tilt a little.
        r.units.y = std::max(r.units.y, 1.0);
        r.units.scale = std::max(r.units.scale, 2.2);
        r.units.turn = std::max(r.units.turn, 10.0);
    }
    if (m.rolling_flag) r.units.y = std::max(r.units.y, 3 * m.palette.emphasis_scale);
    return r;
}

}  // namespace

TrackInput track_input(std::span<const TimedWord> source, const std::optional<std::vector<bool>>& breaks,
                       types::CaptionTemplate look, std::optional<double> end, const std::vector<bool>& exact) {
    TrackInput in;
    in.words = paging::caption_words(source, exact);
    // Punctuation goes before the letter case; a word left with nothing is dropped.
    for (auto& w : in.words) w.text = cased(paging::punctuated(w.text, look.layout.punctuation), look.text.letter_case);
    std::erase_if(in.words, [](const paging::CaptionWord& w) { return w.text.empty(); });
    if (breaks) {
        // A caption word starts a page when any of its source words does.
        std::vector<bool> flags;
        for (const auto& w : in.words) {
            bool b = false;
            for (std::size_t k = w.source.first; k < std::min(w.source.second, breaks->size()); ++k)
                b = b || (*breaks)[k];
            flags.push_back(b);
        }
        if (std::find(flags.begin(), flags.end(), true) != flags.end()) in.extras.breaks = std::move(flags);
    }
    in.look = std::move(look);
    in.extras.end = end;
    return in;
}

void page_as_shown(layout::LayoutExtras& extras, const motion::CaptionMotion& motion) {
    extras.group = motion.word_mode;
    extras.one_line = motion.rolling_flag;
    extras.letters = motion.letters;
}

TrackInput with_motion(TrackInput input, const std::optional<settings::AnimChoice>& anim,
                       const anims::AnimDefs& library) {
    input.anim_defs = motion::used_defs(input.look, anim, library);
    input.anim = anim;
    return input;
}

std::vector<layout::NumberCut> number_cuts(const kavro_core::model::Project& project) {
    std::vector<layout::NumberCut> out;
    const auto& items = project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto card = kavro_core::number_card::number_card_of(items[i]);
        if (!card) continue;
        auto lead_in = [&](std::size_t k) {
            const auto t = k < items.size() ? kavro_core::model::transition_in(items[k]) : std::nullopt;
            return t && std::isfinite(t->duration) ? std::max(t->duration, 0.0) : 0.0;
        };
        layout::NumberCut c;
        c.start = items[i].start;
        c.end = items[i].end;
        c.visual = items[i].shot().visual.has_value();
        if (!card->label.empty()) c.label = card->label;
        c.transition_in = lead_in(i);
        c.next_transition_in = lead_in(i + 1);
        out.push_back(std::move(c));
    }
    return out;
}

namespace {

void hash_style(Fnv& f, const types::CaptionTextStyle& s) {
    f.text(s.font_family);
    f.number(s.font_weight);
    f.number(s.size_vmin);
    f.number(s.auto_fit ? s.auto_fit->min_vmin : -1);
    f.text(s.letter_case);
    f.number(s.letter_spacing_em);
    f.number(s.word_spacing_em.value_or(-1));
    f.number(s.line_height);
    f.text(s.fill);
    f.number(s.stroke ? 1 : 0);
    if (s.stroke) {
        f.text(s.stroke->color);
        f.number(s.stroke->width_em);
    }
    f.number(s.shadow ? 1 : 0);
    if (s.shadow) {
        f.text(s.shadow->color);
        f.number(s.shadow->opacity);
        f.number(s.shadow->offset_x_em);
        f.number(s.shadow->offset_y_em);
        f.number(s.shadow->blur_em);
    }
    f.number(s.background ? 1 : 0);
    if (s.background) {
        f.text(s.background->color);
        f.number(s.background->opacity);
        f.number(s.background->pad_x_em);
        f.number(s.background->pad_y_em);
        f.number(s.background->radius_em);
        f.text(s.background->mode.value_or(""));
        f.number(s.background->offset_x_em.value_or(0));
        f.number(s.background->offset_y_em.value_or(0));
    }
    f.number(s.glow ? 1 : 0);
    if (s.glow) {
        f.text(s.glow->color);
        f.number(s.glow->opacity);
        f.number(s.glow->blur_em);
        f.number(s.glow->offset_x_em);
        f.number(s.glow->offset_y_em);
    }
    for (const auto& b : {s.bold, s.italic, s.underline}) f.number(b ? (*b ? 2 : 1) : 0);
    f.text(s.align.value_or(""));
    f.number(s.rotation.value_or(0));
    f.number(s.opacity.value_or(-1));
    f.number(s.curve.value_or(0));
    f.text(s.fill_to.value_or(""));
    f.number(s.blur_em.value_or(0));
    f.number(s.background_shadow ? 1 : 0);
    f.text(s.urdu_family.value_or(""));
    if (s.fallback_families)
        for (const auto& family : *s.fallback_families) f.text(family);
}

// Every part of a template a still page is painted with: the page pictures are kept under the input's digest, so
// a part left out would keep showing a picture of the look before it changed.
void hash_template(Fnv& f, const types::CaptionTemplate& t) {
    f.text(t.id);
    f.text(t.highlight.mode);
    f.number(t.highlight.transition_ms);
    f.text(t.text_look.value_or(""));
    hash_style(f, t.text);
    for (const types::Place* p : {&t.position.wide, &t.position.tall}) {
        f.number(p->y_pct);
        f.number(p->max_width_pct);
        f.number(p->x_pct.value_or(-1));
    }
    f.number(t.active ? 1 : 0);
    if (t.active) {
        f.text(t.active->fill.value_or(""));
        f.number(t.active->scale.value_or(-1));
        f.number(t.active->box ? 1 : 0);
        if (const auto& b = t.active->box) {
            f.text(b->color);
            f.number(b->pad_x_em);
            f.number(b->pad_y_em);
            f.number(b->radius_em);
        }
    }
    f.text(t.upcoming && t.upcoming->fill ? *t.upcoming->fill : "");
    if (const auto& lab = t.lab) {
        const auto& p = lab->palette;
        for (const auto* c : {&p.active, &p.inactive, &p.highlight_background}) f.text(*c);
        f.text(p.glow.value_or(""));
        for (const double n : {p.highlight_pad_em, p.highlight_radius_em, p.timing, p.emphasis_scale}) f.number(n);
        for (const auto* id : {&lab->defaults.in, &lab->defaults.out, &lab->defaults.loop, &lab->defaults.word})
            f.text(id->value_or(""));
    }
}

}  // namespace

std::uint64_t input_key(const TrackInput& input) {
    Fnv f;
    for (const auto& w : input.words) {
        f.text(w.text);
        f.number(w.start);
        f.number(w.end);
        f.number(w.exact ? 1 : 0);
    }
    hash_template(f, input.look);
    f.number(input.text_look ? 1 : 0);
    f.number(input.extras.end.value_or(-1));
    for (const auto& t : input.page_looks.templates) hash_template(f, t);
    for (const auto& k : input.page_looks.of_word) f.number(k ? static_cast<double>(*k) : -1.0);
    for (const auto& c : input.cuts) {
        f.number(c.start);
        f.number(c.end);
        f.number(c.transition_in);
        f.number(c.next_transition_in);
        f.number(c.visual ? 1 : 0);
        f.text(c.label.value_or(""));
    }
    for (const auto& z : input.extras.raise_zones) {
        f.number(z.start);
        f.number(z.end);
        f.number(z.top);
        f.number(z.bottom.value_or(-1));
    }
    if (const auto& a = input.anim) {
        for (const auto* id : {&a->in, &a->out, &a->loop, &a->word}) f.text(id->value_or(""));
        for (const auto* n : {&a->in_length, &a->out_length, &a->loop_speed}) f.number(n->value_or(-1));
    }
    for (const auto& [id, def] : input.anim_defs) {
        f.text(id);
        f.text(def.impl);
        f.number(def.duration);
        for (const auto& [k, v] : def.params) {
            f.text(k);
            f.number(v);
        }
    }
    return f.h;
}

PageLooks page_looks(const settings::CaptionSettings& settings,
                     std::span<const std::optional<track_words::CaptionLook>> looks,
                     const templates::CaptionLibrary& library) {
    PageLooks out;
    if (looks.empty()) return out;
    // Captions of the same colours share one template: a track with many coloured captions resolves each pair once.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> resolved;
    out.of_word.reserve(looks.size());
    for (const auto& look : looks) {
        if (!look) {
            out.of_word.emplace_back();
            continue;
        }
        const auto colours = std::pair(look->color, look->highlight);
        auto found = std::find(resolved.begin(), resolved.end(), colours);
        if (found == resolved.end()) {
            settings::CaptionSettings own = settings;
            if (look->color) own.text_color = look->color;
            if (look->highlight) own.highlight_color = look->highlight;
            out.templates.push_back(settings::resolve_template(own, library));
            resolved.push_back(colours);
            found = std::prev(resolved.end());
        }
        out.of_word.emplace_back(static_cast<std::size_t>(found - resolved.begin()));
    }
    return out;
}

namespace {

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

bool still_at(const layout::CaptionLayout& layout, std::size_t page, double t) {
    if (!layout.look || page >= layout.pages.size()) return false;
    const auto& p = layout.pages[page];
    const auto& look = layout.look_of(p);
    draw::TemplatePhases phases;
    if (const auto* m = layout.motion_of(p)) {
        if (motion::moving_at(*m, p.start, p.end, t)) return false;
        phases = {m->template_in, m->template_out};
    } else if (p.exact && look.highlight.mode != "none") {
        return false;
    }
    return draw::page_anim(t, look, p, phases) == draw::PageAnimState{look.text.opacity.value_or(1), 1, 0};
}

double rest_time(const layout::CaptionLayout& layout, std::size_t page) {
    if (!layout.look || page >= layout.pages.size()) return 0;
    const auto& p = layout.pages[page];
    const auto& look = layout.look_of(p);
    double in = 0;
    bool template_in = true;
    if (const auto* m = layout.motion_of(p)) {
        in = motion::entrance_length(*m, p.start, p.end);
        template_in = m->template_in;
    }
    if (const auto& own = look.animation.in; template_in && own && own->duration_ms > 0)
        in = std::max(in, own->duration_ms / 1000);
    return std::isfinite(in) ? p.start + std::clamp(in, 0.0, std::max(p.end - p.start, 0.0)) : p.start;
}

std::optional<kavro_render::live::LivePicture> paint_at(const layout::CaptionLayout& layout,
                                                        const kavro_text::fonts::book::BookPtr& fonts, double t,
                                                        std::uint32_t width, std::uint32_t height, Band band) {
    const auto index = layout.page_at(t);
    if (!index || !fonts || width == 0 || height == 0) return std::nullopt;
    const auto& page = layout.pages[*index];
    // The band of the page with room for decorations, scaled words and the entrance's slide and scaling; a
    // rotated or curved page may reach anywhere, so those get the whole frame (the picture is cut to its ink).
    const auto& look = *layout.look;
    // A text look's extrusion, glows and shadows are its own: the page may reach anywhere too.
    const bool free =
        look.text.rotation.value_or(0) != 0 || look.text.curve.value_or(0) != 0 || (layout.text_look && look.text_look);
    double grow = std::max(1.0, look.active ? look.active->scale.value_or(1) : 1.0);
    double slide = 0;
    if (const auto& in = look.animation.in) {
        grow = std::max(grow, in->from_scale.value_or(1));
        slide = std::abs(in->distance_em.value_or(0)) * page.size;
    }
    const double H = static_cast<double>(height), W = static_cast<double>(width);
    double left = W, right = 0, widest_word = 0;
    for (const auto& l : page.lines) {
        left = std::min(left, l.x);
        right = std::max(right, l.x + l.width);
        for (const auto& w : l.words) widest_word = std::max(widest_word, w.width);
    }
    // Track animations carry the page, its words and letters as far as their effects at this time say; a turn
    // sweeps the page's (or a word's) half width round.
    double moved_x = 0, moved_y = 0;
    if (layout.motion && motion::moving_at(*layout.motion, page.start, page.end, t)) {
        const Reach r = motion_reach(*layout.motion, page, t);
        constexpr double DEG = 3.14159265358979323846 / 180;
        const double k_page = r.page.off_centre ? 2 : 1, k_unit = r.units.off_centre ? 2 : 1;
        const double half_w = k_page * std::max(0.0, (right - left) / 2);
        const double half_h = k_page * (page.bottom - page.top) / 2;
        const double unit_w = k_unit * widest_word / 2, unit_h = k_unit * page.size * 0.75;
        const double us = std::min(r.units.scale, 100.0), ps = std::min(r.page.scale, 100.0);
        // A word or letter grows about its own centre and turns about it; the page does both about its centre.
        const double unit_x = unit_w * (us - 1) + unit_h * us * std::sin(r.units.turn * DEG) + r.units.x * page.size;
        const double unit_y = unit_h * (us - 1) + unit_w * us * std::sin(r.units.turn * DEG) + r.units.y * page.size;
        grow *= ps;
        // A few pixels more for the edges of smoothed letters.
        moved_x = std::min(2 * W, unit_x * ps + half_h * ps * std::sin(r.page.turn * DEG) + r.page.x * page.size +
                                      (r.page.off_centre ? half_w * ps : 0) + 4);
        moved_y = std::min(2 * H, unit_y * ps + half_w * ps * std::sin(r.page.turn * DEG) + r.page.y * page.size +
                                      (r.page.off_centre ? half_h * ps : 0) + 4);
    }
    const double half = (page.bottom - page.top) / 2;
    const double reach =
        page.size * (1.5 + layout::decoration_pad_em(look)) * grow + half * (grow - 1) + slide + moved_y;
    const auto top = free ? 0 : static_cast<std::int32_t>(std::clamp(std::floor(page.top - reach), 0.0, H));
    const auto bottom = free ? static_cast<std::int32_t>(height)
                             : static_cast<std::int32_t>(std::clamp(std::ceil(page.bottom + reach), 0.0, H));
    // Across, the page's lines with the same room at their sides: a canvas no wider than the words spares the
    // clearing, clipping and converting of pixels that stay clear.
    const double across =
        page.size * (1.5 + side_pad_em(look)) * grow + std::max(0.0, (right - left) / 2) * (grow - 1) + moved_x;
    // Even edges keep the picture on whole chroma samples of a 4:2:0 frame.
    auto even = [](double v) { return 2 * static_cast<std::int32_t>(std::floor(v / 2)); };
    const bool whole_width = free || band == Band::FrameWide || !(right > left);
    const std::int32_t x0 = whole_width ? 0 : std::max(0, even(left - across));
    const std::int32_t x1 = whole_width
                                ? static_cast<std::int32_t>(width)
                                : std::min(static_cast<std::int32_t>(width), even(std::ceil(right + across) + 1));
    if (bottom <= top || x1 <= x0) return std::nullopt;
    const auto band_w = static_cast<std::uint32_t>(x1 - x0), band_h = static_cast<std::uint32_t>(bottom - top);
    auto c = canvas::Canvas::create(band_w, band_h, fonts);
    if (!c) return std::nullopt;
    c->translate(-x0, -top);
    draw::draw_captions(*c, layout, t, width, height);
    if (band == Band::FrameWide) return kavro_render::live::LivePicture{c->rgba(), x0, top, band_w, band_h};
    // The band leaves room for everything the animations might do; the picture is only what they did, so that
    // reading the pixels back costs the ink and not the room (most of a band of moving letters stays clear).
    auto ink = c->ink_box();
    if (!ink) return std::nullopt;
    ink->x0 = std::min(ink->x0 - ink->x0 % 2, band_w);
    ink->x1 = std::min(ink->x1 + ink->x1 % 2, band_w);
    const std::uint32_t ink_w = ink->x1 - ink->x0, ink_h = ink->y1 - ink->y0;
    return kavro_render::live::LivePicture{c->rgba(*ink), x0 + static_cast<std::int32_t>(ink->x0),
                                           top + static_cast<std::int32_t>(ink->y0), ink_w, ink_h};
}

}  // namespace kavro_text::captions::track
