/*
 * Holds a fixed table of caption fonts and a second table of weights per family, and picks the
 * usable weight closest to a requested one. Lookups by id scan the first table, while weight
 * lookups match on the family name. A caller's own font metadata, when it lists weights, wins over
 * the built-in table, and a family known to neither gets the requested weight back unchanged. The
 * tables are constants, so nothing here changes state and calls may come in any order.
 */
#include "kavro_text/captions/fonts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_text::captions::fonts {
namespace {

// The array size must follow the rows: an extra row won't compile, but a size left too large adds
// default entries at the end that lookups and callers would see.
constexpr std::array<CaptionFont, 29> FONTS{{
    {"montserrat", "Montserrat", false},
    {"poppins", "Poppins", false},
    {"archivo-black", "Archivo Black", false},
    {"inter", "Inter", false},
    {"bebas-neue", "Bebas Neue", false},
    {"plus-jakarta-sans", "Plus Jakarta Sans", false},
    {"outfit", "Outfit", false},
    {"syne", "Syne", false},
    {"oswald", "Oswald", false},
    {"staatliches", "Staatliches", false},
    {"orbitron", "Orbitron", false},
    {"bangers", "Bangers", false},
    {"luckiest-guy", "Luckiest Guy", false},
    {"cherry-bomb-one", "Cherry Bomb One", false},
    {"sour-gummy", "Sour Gummy", false},
    {"permanent-marker", "Permanent Marker", false},
    {"gaegu", "Gaegu", false},
    {"playfair-display", "Playfair Display", false},
    {"cinzel", "Cinzel", false},
    {"dm-serif-text", "DM Serif Text", false},
    {"libre-baskerville", "Libre Baskerville", false},
    {"tinos", "Tinos", false},
    {"arimo", "Arimo", false},
    {"public-sans", "Public Sans", false},
    {"noto-sans", "Noto Sans", false},
    {"jetbrains-mono", "JetBrains Mono", false},
    {"courier-prime", "Courier Prime", false},
    {"noto-nastaliq-urdu", "Noto Nastaliq Urdu", true},
    {"noto-naskh-arabic", "Noto Naskh Arabic", true},
}};

// An empty list marks a style for which a family has no weights. The lists below ascend, so a tie
// in `nearest` goes to the lighter weight.
constexpr std::array<double, 0> NONE{};
constexpr std::array<double, 1> W400{400};
constexpr std::array<double, 1> W500{500};
constexpr std::array<double, 1> W700{700};
constexpr std::array<double, 2> W400_700{400, 700};
constexpr std::array<double, 2> W700_800{700, 800};
constexpr std::array<double, 2> W700_900{700, 900};
constexpr std::array<double, 3> W400_700_800{400, 700, 800};
constexpr std::array<double, 3> W400_700_900{400, 700, 900};
constexpr std::array<double, 3> W400_500_700{400, 500, 700};
constexpr std::array<double, 4> MONTSERRAT{400, 700, 800, 900};
constexpr std::array<double, 5> POPPINS{300, 400, 700, 800, 900};
constexpr std::array<double, 7> INTER{300, 400, 500, 600, 700, 800, 900};
constexpr std::array<double, 5> OUTFIT{300, 400, 600, 700, 900};

// Rows are matched by exact family name, so a name must be spelled as in `FONTS`. The two Noto
// Arabic-script families have no row, and without metadata any weight asked of them passes
// through.
constexpr std::array<FamilyWeights, 27> WEIGHTS{{
    {"Montserrat", MONTSERRAT, NONE},
    {"Poppins", POPPINS, W700},
    {"Archivo Black", W400, NONE},
    {"Inter", INTER, NONE},
    {"Bebas Neue", W400, NONE},
    {"Plus Jakarta Sans", W400_700_800, NONE},
    {"Syne", W700_800, NONE},
    {"Playfair Display", W400_700_900, W700},
    {"Orbitron", W700_900, NONE},
    {"Cinzel", W700, NONE},
    {"JetBrains Mono", W400_700, NONE},
    {"Outfit", OUTFIT, NONE},
    {"Permanent Marker", W400, NONE},
    {"Oswald", W400_500_700, NONE},
    {"Arimo", W400_700, W400},
    {"Sour Gummy", W400_700, NONE},
    {"Bangers", W400, NONE},
    {"Cherry Bomb One", W400, NONE},
    {"Luckiest Guy", W400, NONE},
    {"DM Serif Text", W400, NONE},
    {"Staatliches", W400, NONE},
    {"Gaegu", W400_700, NONE},
    {"Public Sans", W400, NONE},
    {"Noto Sans", W500, NONE},
    {"Tinos", W400_700, NONE},
    {"Libre Baskerville", NONE, W400_700},
    {"Courier Prime", W400, NONE},
}};

// The candidate nearest to `wanted`; the earlier one on a tie.
double nearest(const std::vector<double>& candidates, double wanted) {
    // `candidates` must not be empty, which callers check first. The strict comparison keeps the
    // earlier entry: for 550 among 400 and 700, both are 150 away and 400 stays.
    double best = candidates.front();
    for (const double w : candidates)
        if (std::abs(w - wanted) < std::abs(best - wanted)) best = w;
    return best;
}

}  // namespace

std::span<const CaptionFont> caption_fonts() { return FONTS; }
std::span<const FamilyWeights> caption_font_weights() { return WEIGHTS; }

// The pointer leads into the static table, so it stays valid and must not be freed; it is null for
// an unknown id.
const CaptionFont* caption_font_of(std::string_view id) {
    const auto it = std::find_if(FONTS.begin(), FONTS.end(), [&](const CaptionFont& f) { return f.id == id; });
    return it != FONTS.end() ? &*it : nullptr;
}

bool is_caption_font_id(std::string_view id) { return caption_font_of(id) != nullptr; }

// `family` takes the display name, not the id: "archivo-black" matches no row and would return
// `wanted` as it came. `italic` counts only when the built-in table is used.
double nearest_caption_weight(const std::optional<FontMeta>& meta, std::string_view family, bool italic,
                              double wanted) {
    if (meta && !meta->weights.empty()) {
        // A variable font can take any weight between its extremes, so the request is clamped, not
        // snapped: with 200 and 800 listed, 650 stays 650 and 900 becomes 800.
        if (meta->variable) {
            const auto [lo, hi] = std::minmax_element(meta->weights.begin(), meta->weights.end());
            return std::min(std::max(wanted, *lo), *hi);
        }
        return nearest(meta->weights, wanted);
    }
    const auto row =
        std::find_if(WEIGHTS.begin(), WEIGHTS.end(), [&](const FamilyWeights& w) { return w.family == family; });
    if (row == WEIGHTS.end()) return wanted;
    std::vector<double> candidates(italic ? row->italic.begin() : row->upright.begin(),
                                   italic ? row->italic.end() : row->upright.end());
    // With nothing listed for the requested style, the other style's weights serve instead. Cinzel
    // lists only 700 in one style, so it gives 700 for both.
    if (candidates.empty()) {
        candidates.assign(row->upright.begin(), row->upright.end());
        candidates.insert(candidates.end(), row->italic.begin(), row->italic.end());
    }
    if (candidates.empty()) return wanted;
    return nearest(candidates, wanted);
}

double nearest_weight_in(const FontTable* table, std::string_view family, bool italic, double wanted) {
    // With a null `table` the iterator is only a placeholder: the test below checks `table` first
    // and never compares or dereferences it. A family missing from the table falls back to the
    // built-in weights.
    const auto it = table ? table->find(std::string(family)) : FontTable::const_iterator{};
    return nearest_caption_weight(table && it != table->end() ? std::optional(it->second) : std::nullopt, family,
                                  italic, wanted);
}

}  // namespace kavro_text::captions::fonts
