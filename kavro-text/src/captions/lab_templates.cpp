// The caption template a lab style gives: its text style, page layout, position and lab facts, read from its
// cleaned properties.
#include "kavro_text/captions/lab_styles.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

namespace kavro_text::captions::lab_styles {
namespace {

namespace js = boost::json;
using namespace types;

// Reading a cleaned property: a missing or mistyped number is 0, text the empty text, a flag false.
struct Props {
    const js::object& o;
    [[nodiscard]] double num(std::string_view key) const {
        const auto* v = o.if_contains(key);
        return v != nullptr && v->is_number() ? v->to_number<double>() : 0;
    }
    [[nodiscard]] std::optional<std::string> opt_text(std::string_view key) const {
        const auto* v = o.if_contains(key);
        if (v == nullptr || !v->is_string()) return std::nullopt;
        return std::string(v->get_string());
    }
    [[nodiscard]] std::string text(std::string_view key) const { return opt_text(key).value_or(""); }
    [[nodiscard]] bool flag(std::string_view key) const {
        const auto* v = o.if_contains(key);
        return v != nullptr && v->is_bool() && v->get_bool();
    }
};

void effects_of(const Props& p, double fs, CaptionTextStyle& s) {
    if (const double sw = p.num("strokeWidth"); sw > 0) {
        s.stroke = TextStroke{split_colour(p.text("strokeColor")).first, sw / fs};
        s.word_spacing_em = std::min(sw / fs, 0.12);
    }
    if (const js::object* sh = kavro_core::library::captions::props_shadow(p.o)) {
        const Props d{*sh};
        const auto [c, a] = split_colour(d.text("color"));
        s.shadow = TextShadow{c, a, d.num("x") / fs, d.num("y") / fs, d.num("blur") / fs};
    }
    if (const double glow = p.num("glow"); glow > 0) {
        const auto [c, a] = split_colour(p.opt_text("glowColor").value_or(p.text("activeColor")));
        s.glow = TextGlow{c, a, glow * 40 / fs, 0, 0};
    }
    if (p.flag("background")) {
        const auto [c, a] = split_colour(p.text("backgroundColor"));
        s.background = TextBackground{c,
                                      a * p.num("backgroundOpacity"),
                                      p.num("backgroundPaddingX") / fs,
                                      p.num("backgroundPaddingY") / fs,
                                      p.num("backgroundRadius") / fs,
                                      p.text("backgroundMode") == "lines" ? "line" : "box",
                                      std::nullopt,
                                      std::nullopt};
        s.background_shadow = p.flag("backgroundShadow");
    }
}

CaptionTextStyle text_of(const Props& p, const std::optional<fonts::FontMeta>& font) {
    const double fs = p.num("fontSize");
    CaptionTextStyle s;
    s.font_family = p.text("fontFamily");
    s.font_weight = fonts::nearest_caption_weight(font, s.font_family, p.flag("italic"), p.num("fontWeight"));
    s.size_vmin = fs / 1080 * 100;
    const std::string transform = p.text("textTransform");
    s.letter_case = transform == "uppercase" ? "upper" : transform == "lowercase" ? "lower" : "none";
    s.letter_spacing_em = p.num("letterSpacing");
    s.line_height = p.num("lineHeight");
    s.fill = p.text("textColor");
    if (p.flag("italic")) s.italic = true;
    if (const std::string align = p.text("textAlign"); align != "center") s.align = align;
    if (const double r = p.num("rotation"); r != 0) s.rotation = r;
    if (const double o = p.num("opacity"); o < 1) s.opacity = o;
    if (auto to = p.opt_text("gradientTo"); to && !to->empty()) s.fill_to = std::move(to);
    if (const double blur = p.num("blur"); blur > 0) s.blur_em = blur / fs;
    effects_of(p, fs, s);
    return s;
}

PageLayout layout_of(const Props& p, const std::vector<std::string>& looks) {
    auto has = [&](std::string_view look) { return std::find(looks.begin(), looks.end(), look) != looks.end(); };
    const bool word = has("word"), mono = has("monoline"), multi = has("multiline");
    PageLayout l;
    l.splitters = {{Splitter::Kind::Sentence, 0}, {Splitter::Kind::Pause, word ? 350.0 : 500.0}};
    if (word) {
        l.splitters.push_back({Splitter::Kind::MaxWords, mono ? 4.0 : 3.0});
    } else {
        l.splitters.push_back({Splitter::Kind::MaxChars, mono ? 32.0 : multi ? 64.0 : 42.0});
    }
    l.max_lines = mono ? 1 : 2;
    l.min_page_ms = 800;
    l.max_page_ms = 5000;
    l.hold_after_ms = 150;
    l.bridge_gaps_under_ms = 300;
    l.punctuation = word && p.text("textTransform") == "uppercase" ? "stripAll" : "keep";
    return l;
}

Position position_of(const Props& p) {
    double w = p.num("boxWidth"), x = p.num("x"), y = p.num("y");
    if (p.flag("safeArea")) {
        w = std::min(w, 0.9);
        x = std::min(std::max(x, w / 2 + 0.05), 0.95 - w / 2);
        y = std::min(std::max(y, 0.07), 0.93);
    }
    auto pct = [](double v) { return std::floor(v * 1000 + 0.5) / 10; };
    const Place place{pct(std::min(std::max(y, 0.05), 0.95)), pct(std::min(w, 0.95)),
                      pct(std::min(std::max(x, 0.05), 0.95))};
    return Position{place, place};
}

LabInfo lab_of(const Props& p, const LabStyle& style) {
    const double fs = p.num("fontSize");
    LabInfo lab;
    lab.palette = Palette{p.text("activeColor"),    p.text("inactiveColor"),        p.text("highlightBackground"),
                          p.opt_text("glowColor"),  p.num("highlightPadding") / fs, p.num("highlightRadius") / fs,
                          p.num("highlightTiming"), p.num("emphasisScale")};
    lab.source = style.source == "custom" ? "quillmotion" : style.source;
    lab.defaults = AnimIds{p.opt_text("defaultIn"), p.opt_text("defaultOut"), p.opt_text("defaultLoop"),
                           p.opt_text("defaultWord")};
    lab.notes = style.notes;
    return lab;
}

}  // namespace

CaptionTemplate template_of(const LabStyle& style, const std::optional<fonts::FontMeta>& font) {
    const Props p{style.props};
    CaptionTemplate t;
    t.id = "lab:" + style.id;
    t.name = style.name;
    t.group = style.family;
    t.about = style.description;
    t.text = text_of(p, font);
    t.layout = layout_of(p, style.looks);
    t.highlight = Highlight{"none", 0};
    t.position = position_of(p);
    t.lab = lab_of(p, style);
    return t;
}

}  // namespace kavro_text::captions::lab_styles
