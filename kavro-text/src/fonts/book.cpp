/*
 * Keeps font faces grouped by family name and picks the best face for a requested family, style
 * and weight. Names pass through one normalising step on the way in and on lookup, so spelling
 * variants meet at the same entry. A lookup resolves generic names, narrows by italic, then
 * chooses by weight and records what must be synthesised. Changes to the book take a new serial
 * number, so a stored serial reveals whether the book has changed since.
 */
#include "kavro_text/fonts/book.h"

#include "detail/number.h"
#include "detail/serial.h"
#include "detail/unicode.h"
#include "kavro_core/text.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::fonts::book {

// Order matters: quotes must go before the prefix can match, and the prefix is compared
// case-sensitively before lowering. A quoted "Kavro Caption Inter" ends up as inter.
std::string key(std::string_view family) {
    std::string_view s = kavro_core::text::trim(family);
    while (!s.empty() && (s.front() == '\'' || s.front() == '"')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == '\'' || s.back() == '"')) {
        s.remove_suffix(1);
    }
    constexpr std::string_view PREFIX = "Kavro Caption ";
    if (s.starts_with(PREFIX)) {
        s.remove_prefix(PREFIX.size());
    }
    return detail::lower(s);
}

FontBook::FontBook() : serial_(detail::next_serial()) {}

// The face must not be null, as its family is read at once. Insertion order is kept and decides
// ties in later matching.
FacePtr FontBook::add(FacePtr face) {
    families_[key(face->family)].push_back(face);
    serial_ = detail::next_serial();
    return face;
}

bool FontBook::remove_family(std::string_view family) {
    // Removing an unknown family leaves the serial alone, since nothing changed.
    if (families_.erase(key(family)) == 0) {
        return false;
    }
    serial_ = detail::next_serial();
    return true;
}

void FontBook::add_fallback(std::string_view family) {
    fallbacks_.push_back(key(family));
    serial_ = detail::next_serial();
}

// The generic name is stored as given but looked up through key(), so it must arrive already in
// that form: lower case, without quotes.
void FontBook::set_generic(std::string generic, std::string_view family) {
    generics_[std::move(generic)] = key(family);
    serial_ = detail::next_serial();
}

bool FontBook::has_family(std::string_view family) const { return families_.contains(key(family)); }

// A generic mapping takes precedence over a family of the same name and is followed one step only.
// The result refers into the book, or to a shared empty list, so it must not be held across
// removal of the family.
const std::vector<FacePtr>& FontBook::faces_of(std::string_view family) const {
    static const std::vector<FacePtr> none;
    std::string k = key(family);
    if (auto g = generics_.find(k); g != generics_.end()) {
        k = g->second;
    }
    auto it = families_.find(k);
    return it == families_.end() ? none : it->second;
}

namespace {

// Points into the family's face list, so a candidate is valid only while that list is untouched;
// lo equals hi for a fixed weight.
struct Candidate {
    const FacePtr* face;
    float lo;
    float hi;
};

/// The candidate with the smallest `lo` among those `keep` accepts; the earliest on a tie.
template <class Keep>
const Candidate* lightest(const std::vector<Candidate>& cs, Keep keep) {
    const Candidate* best = nullptr;
    for (const auto& c : cs) {
        if (keep(c) && (!best || c.lo < best->lo)) {
            best = &c;
        }
    }
    return best;
}

/// The candidate with the largest `hi` below `x`; the latest on a tie.
const Candidate* heaviest_below(const std::vector<Candidate>& cs, float x) {
    const Candidate* best = nullptr;
    for (const auto& c : cs) {
        if (c.hi < x && (!best || c.hi >= best->hi)) {
            best = &c;
        }
    }
    return best;
}

// Follows the CSS order for font weights. A face that covers x wins outright, the earliest first.
// From 400 to 500 the search goes up to 500, then down, then above 500; lighter requests look down
// first and heavier ones look up first. With fixed faces 300 and 700, a request for 400 gets 300
// and one for 600 gets 700.
const Candidate* choose(const std::vector<Candidate>& cs, float x) {
    for (const auto& c : cs) {
        if (c.lo <= x && x <= c.hi) {
            return &c;
        }
    }
    if (x >= 400 && x <= 500) {
        if (auto* c = lightest(cs, [x](const Candidate& c) { return c.lo > x && c.lo <= 500; })) {
            return c;
        }
        if (auto* c = heaviest_below(cs, x)) {
            return c;
        }
        return lightest(cs, [](const Candidate& c) { return c.lo > 500; });
    }
    if (x < 400) {
        if (auto* c = heaviest_below(cs, x)) {
            return c;
        }
        return lightest(cs, [x](const Candidate& c) { return c.lo > x; });
    }
    if (x > 500) {
        if (auto* c = lightest(cs, [x](const Candidate& c) { return c.lo > x; })) {
            return c;
        }
        return heaviest_below(cs, x);
    }
    return nullptr;  // a weight that is not a number
}

}  // namespace

std::optional<FaceUse> FontBook::matched(std::string_view family, bool italic, float x) const {
    const auto& faces = faces_of(family);
    if (faces.empty()) {
        return std::nullopt;
    }
    std::vector<Candidate> cs;
    for (const auto& f : faces) {
        if (f->italic == italic) {
            auto [lo, hi] = face::weight_bounds(f->weight);
            cs.push_back({&f, lo, hi});
        }
    }
    bool lacks_style = cs.empty();
    // With no face in the requested style, faces of the other style compete instead; an italic
    // request then gets an upright face marked oblique.
    if (lacks_style) {
        for (const auto& f : faces) {
            auto [lo, hi] = face::weight_bounds(f->weight);
            cs.push_back({&f, lo, hi});
        }
    }
    const Candidate* c = choose(cs, x);
    if (!c) {
        return std::nullopt;
    }
    const Face& f = **c->face;
    bool ranged = std::holds_alternative<face::Range>(f.weight);
    float w = ranged ? std::clamp(x, c->lo, c->hi) : c->lo;
    FaceUse use;
    use.face = *c->face;
    // Bold is synthesised only when the request is at least 600 and the face cannot reach 600:
    // asking 700 of a fixed 400 sets it.
    use.bold = x >= 600 && c->hi < 600;
    // A fixed face drives its axis with its own declared weight, not the requested one, and the
    // axis limits then apply.
    if (f.wght_axis) {
        use.wght = std::clamp(w, f.wght_axis->first, f.wght_axis->second);
    }
    use.oblique = italic && lacks_style && !f.italic;
    return use;
}

std::vector<FaceUse> FontBook::stack(const FontSpec& spec) const {
    std::vector<FaceUse> out;
    auto take = [&](std::string_view name) {
        auto use = matched(name, spec.italic, spec.weight);
        if (!use) {
            return;
        }
        // One face can be reached through several names, such as a generic and its target. The
        // first use is kept, so listed families come before fallbacks.
        for (const auto& u : out) {
            if (u.face == use->face) {
                return;
            }
        }
        out.push_back(std::move(*use));
    };
    for (const auto& name : spec.families) {
        take(name);
    }
    for (const auto& name : fallbacks_) {
        take(name);
    }
    return out;
}

float FontBook::nearest_weight(std::string_view family, bool italic, float x) const {
    std::string_view name = kavro_core::text::trim(family).empty() ? std::string_view("Montserrat") : family;
    const auto& faces = faces_of(name);
    if (faces.empty()) {
        return x;
    }
    // The first face with a weight range settles the answer, whatever its style.
    for (const auto& f : faces) {
        if (std::holds_alternative<face::Range>(f->weight)) {
            auto [lo, hi] = face::weight_bounds(f->weight);
            return std::clamp(x, lo, hi);
        }
    }
    bool any_style = std::any_of(faces.begin(), faces.end(), [&](const FacePtr& f) { return f->italic == italic; });
    float best = x;
    float best_distance = INFINITY;
    for (const auto& f : faces) {
        if (any_style && f->italic != italic) {
            continue;
        }
        float w = face::weight_bounds(f->weight).first;
        float distance = std::fabs(w - x);
        // The strict comparison keeps the earlier face on a tie: for 500 between 400 and 600,
        // whichever was added first wins. A NaN request never compares less and is returned as it
        // came.
        if (distance < best_distance) {
            best = w;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace kavro_text::fonts::book
