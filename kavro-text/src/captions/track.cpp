/*
 * Prepares what a caption track is laid out and painted from, and computes a digest that tells one
 * such input from another. track_input turns timed words into caption words with their page breaks
 * and look; with_motion then adds the animations, for which the look must already be set.
 * number_cuts and page_looks supply the cuts around number cards and the looks of single captions.
 * input_key hashes the input as it stands, so it belongs after these parts are filled in.
 */
#include "kavro_text/captions/track.h"

#include "kavro_core/icu_text.h"

#include "kavro_core/number_card.h"
#include "kavro_os/fnv.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kavro_text::captions::track {
namespace {
struct Fnv {
    std::uint64_t h = kavro_os::fnv::OFFSET_64;
    void bytes(const void* p, std::size_t n) { h = kavro_os::fnv::fnv1a_64_bytes(p, n, h); }
    void text(std::string_view s) {
        bytes(s.data(), s.size());
        // The zero byte marks where a string ends; without it "ab" then "c" would hash like "a"
        // then "bc".
        bytes("\0", 1);
    }
    // Hashes the bytes of the double itself, so the smallest change in a value changes the digest,
    // and 0.0 differs from -0.0.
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
    // Any other value, "none" included, returns the text untouched.
    if (letter_case != "upper" && letter_case != "lower" && letter_case != "title") return text;
    icu::UnicodeString u = kavro_core::icu_text::from_utf8(text);
    if (letter_case == "upper") {
        // The root locale keeps the result independent of the user's language settings, such as
        // the Turkish dotted i.
        u.toUpper(icu::Locale::getRoot());
    } else {
        u.toLower(icu::Locale::getRoot());
    }
    if (letter_case == "title") {
        icu::UnicodeString out;
        UChar32 before = U_SENTINEL;
        // Steps by code point, since a character outside the basic plane takes two UTF-16 units
        // and must not be split.
        for (int32_t i = 0; i < u.length();) {
            const UChar32 c = u.char32At(i);
            const int32_t next = u.moveIndex32(i, 1);
            icu::UnicodeString one(u, i, next - i);
            // The text is already in lower case here, so only word starts need changing:
            // "o'NEIL-smith" becomes "O'Neil-Smith". In "3d" the d follows a digit and stays
            // small.
            if ((U_GET_GC_MASK(c) & U_GC_L_MASK) != 0 && (before == U_SENTINEL || starts_title_word(before))) {
                one.toUpper(icu::Locale::getRoot());
            }
            // Built as a new string because upper case can be longer than the original, as "ß"
            // becomes "SS", which would upset the index into u.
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

}  // namespace

TrackInput track_input(std::span<const TimedWord> source, const std::optional<std::vector<bool>>& breaks,
                       types::CaptionTemplate look, std::optional<double> end, const std::vector<bool>& exact) {
    TrackInput in;
    in.words = paging::caption_words(source, exact, breaks);
    // Punctuation goes before the letter case; a word left with nothing is dropped.
    for (auto& w : in.words) w.text = cased(paging::punctuated(w.text, look.layout.punctuation), look.text.letter_case);
    // Has to happen before the break flags are made, so that there is one flag for each word that
    // remains.
    std::erase_if(in.words, [](const paging::CaptionWord& w) { return w.text.empty(); });
    if (breaks) {
        // A caption word starts a page when any of its source words does.
        std::vector<bool> flags;
        for (const auto& w : in.words) {
            bool b = false;
            // The source range is half open: a word made from source words 2 and 3 has the range 2
            // to 4 and starts a page if either is flagged. The min covers a breaks list shorter
            // than the words.
            for (std::size_t k = w.source.first; k < std::min(w.source.second, breaks->size()); ++k)
                b = b || (*breaks)[k];
            flags.push_back(b);
        }
        // When no flag is set, breaks stays unset instead of holding a list of false.
        if (std::find(flags.begin(), flags.end(), true) != flags.end()) in.extras.breaks = std::move(flags);
    }
    // Moved only now, because the loops above still read the punctuation and letter case from it.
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
    // Reads the look from the input, so it must be in place before this call.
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
        // Gives 0 when the index is past the last item, or when the transition is missing or has a
        // duration that is not finite; a negative duration also counts as 0.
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
        // The item that follows counts here whether or not it is a number card.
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
    // The flag goes in before the optional parts, so a style without a stroke cannot hash like one
    // whose next values happen to line up.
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
    // Three states stay apart: 0 for unset, 1 for false and 2 for true.
    for (const auto& b : {s.bold, s.italic, s.underline}) f.number(b ? (*b ? 2 : 1) : 0);
    f.text(s.align.value_or(""));
    f.number(s.rotation.value_or(0));
    // Unset is -1 here, because an opacity of 0 is a real setting; for rotation and curve, unset
    // and 0 hash alike.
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
    // Both shapes are hashed, so the digest does not depend on which one is in use.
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
        // These numbers have no presence flags because the palette holds them directly; the
        // optional ids below hash as empty text when unset.
        for (const double n : {p.highlight_pad_em, p.highlight_radius_em, p.timing, p.emphasis_scale}) f.number(n);
        for (const auto* id : {&lab->defaults.in, &lab->defaults.out, &lab->defaults.loop, &lab->defaults.word})
            f.text(id->value_or(""));
    }
}

}  // namespace

// Equal inputs give equal digests only if the values go in the same order each time, so reordering
// these steps changes every key.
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
    // -1 stands for a word without a look of its own; other values are indexes into the templates
    // hashed just above.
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
    // The digest follows the order of iteration, for the definitions and for their parameters
    // alike.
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
    // No looks means no entries in of_word, rather than one empty entry per word.
    if (looks.empty()) return out;
    // Captions of the same colours share one template: a track with many coloured captions resolves each pair once.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> resolved;
    out.of_word.reserve(looks.size());
    for (const auto& look : looks) {
        // The empty entry keeps of_word in step with looks, index for index.
        if (!look) {
            out.of_word.emplace_back();
            continue;
        }
        const auto colours = std::pair(look->color, look->highlight);
        auto found = std::find(resolved.begin(), resolved.end(), colours);
        if (found == resolved.end()) {
            // A look that sets only one colour keeps the track's setting for the other.
            settings::CaptionSettings own = settings;
            if (look->color) own.text_color = look->color;
            if (look->highlight) own.highlight_color = look->highlight;
            out.templates.push_back(settings::resolve_template(own, library));
            // Grows in step with out.templates, so a position in one is valid in the other.
            resolved.push_back(colours);
            // The push may have moved the storage, so the earlier iterator cannot be used.
            found = std::prev(resolved.end());
        }
        // Looks of red, none and red give 0, an empty entry and 0, with a single template
        // resolved.
        out.of_word.emplace_back(static_cast<std::size_t>(found - resolved.begin()));
    }
    return out;
}

}  // namespace kavro_text::captions::track
