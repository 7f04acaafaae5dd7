/*
 * Decides whether a text speaks of space or of the armed forces by looking for fixed words and
 * phrases in it. The text is first brought to one plain shape by flat(): lower case, one space
 * between words and one space at both ends. names_one() then searches that shape for a list entry
 * with a space on either side, so a hit is a whole word or phrase and not a piece of a longer
 * word. Lists and shape belong together: an entry written in another shape cannot be found.
 */
#include "kavro_core/icu_text.h"
#include "kavro_core/pattern.h"
#include "kavro_core/text.h"
#include "kavro_net/sources.h"

#include <array>

namespace kavro_net::sources {

namespace {

// Entries must already look like the inside of flat() output: lower case letters and digits with
// single spaces. An entry with a hyphen or an apostrophe would never match, as those have become
// spaces in the text by then. There is no stemming, so a plural counts where it is listed:
// "planets" has its own entry, while "comets" is not found through "comet". The bare word "space"
// is no entry, so "parking space" gives no hit but "lost in space" does.
constexpr std::array<std::string_view, 64> SPACE = {"nasa",
                                                    "astronaut",
                                                    "astronauts",
                                                    "cosmonaut",
                                                    "spacewalk",
                                                    "spacecraft",
                                                    "spaceship",
                                                    "spaceflight",
                                                    "space station",
                                                    "space shuttle",
                                                    "space telescope",
                                                    "space probe",
                                                    "space exploration",
                                                    "space mission",
                                                    "outer space",
                                                    "deep space",
                                                    "from space",
                                                    "in space",
                                                    "into space",
                                                    "rocket launch",
                                                    "rocket engine",
                                                    "launch pad",
                                                    "mission control",
                                                    "orbit",
                                                    "orbiting",
                                                    "galaxy",
                                                    "galaxies",
                                                    "nebula",
                                                    "supernova",
                                                    "black hole",
                                                    "milky way",
                                                    "solar system",
                                                    "exoplanet",
                                                    "planet",
                                                    "planets",
                                                    "mars",
                                                    "jupiter",
                                                    "saturn",
                                                    "neptune",
                                                    "uranus",
                                                    "lunar",
                                                    "moon landing",
                                                    "moon surface",
                                                    "full moon",
                                                    "the moon",
                                                    "comet",
                                                    "asteroid",
                                                    "meteor",
                                                    "telescope",
                                                    "hubble",
                                                    "james webb",
                                                    "apollo 11",
                                                    "apollo mission",
                                                    "voyager",
                                                    "iss",
                                                    "cosmos",
                                                    "cosmic",
                                                    "satellite image",
                                                    "satellite view",
                                                    "weather satellite",
                                                    "earth from orbit",
                                                    "solar flare",
                                                    "solar eclipse",
                                                    "lunar eclipse"};

// The declared length must equal the number of entries, here as in SPACE. Too many entries do not
// compile, but too few leave an empty one at the end, which names_one() would pad into two spaces.
// That is exactly what flat() returns for a text without words, so a blank text would then count
// as a match.
constexpr std::array<std::string_view, 51> MILITARY = {"military",
                                                       "army",
                                                       "navy",
                                                       "naval",
                                                       "air force",
                                                       "marine",
                                                       "marines",
                                                       "soldier",
                                                       "soldiers",
                                                       "troops",
                                                       "infantry",
                                                       "veteran",
                                                       "veterans",
                                                       "warship",
                                                       "battleship",
                                                       "destroyer",
                                                       "frigate",
                                                       "aircraft carrier",
                                                       "submarine",
                                                       "fighter jet",
                                                       "fighter jets",
                                                       "bomber",
                                                       "helicopter",
                                                       "helicopters",
                                                       "paratrooper",
                                                       "paratroopers",
                                                       "battle tank",
                                                       "armored",
                                                       "artillery",
                                                       "missile",
                                                       "missiles",
                                                       "coast guard",
                                                       "national guard",
                                                       "special forces",
                                                       "combat",
                                                       "battlefield",
                                                       "world war",
                                                       "world war ii",
                                                       "world war i",
                                                       "pentagon",
                                                       "drill sergeant",
                                                       "boot camp",
                                                       "airmen",
                                                       "sailors",
                                                       "beach landing",
                                                       "search and rescue",
                                                       "disaster relief",
                                                       "flood relief",
                                                       "humanitarian aid",
                                                       "air show",
                                                       "aerial refueling"};

// The length is a template parameter so that lists of 64 and 51 entries share one loop without
// being copied. The first hit ends the search, so the order of the entries changes the cost but
// not the answer.
template <std::size_t N>
bool names_one(std::string_view text, const std::array<std::string_view, N>& list) {
    // Flattened once, before the loop, because the result is the same for every entry.
    const std::string folded = flat(text);
    for (const std::string_view entry : list) {
        // The padding is what keeps matches to whole words: " iss " is not found in " mission ",
        // though the bare letters are. It works for phrases as well, since flat() leaves exactly
        // one space between words.
        if (folded.find(" " + std::string(entry) + " ") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// The list checks rely on this exact shape. For example "NASA's Apollo-11 crew!" becomes " nasa s
// apollo 11 crew ", in which both " nasa " and " apollo 11 " are found. A possessive therefore
// does not hide a word; it leaves a lone "s" behind.
std::string flat(std::string_view text) {
    // Static, so the pattern is compiled on the first call and reused. A combining accent stored
    // as its own code point is neither letter nor number, so it splits the word it stands in.
    static const kavro_core::pattern::Pattern NOT_WORD("[^\\p{L}\\p{N}]+");
    // The "+" turns a whole run of other characters into one space: "space -- station" becomes
    // "space station". With one space for each character the phrase would no longer match its
    // entry.
    const std::string spaced = NOT_WORD.replace_all(kavro_core::icu_text::lower(text), " ");
    // Trimming comes before padding so that a text beginning or ending in punctuation still has
    // one space at each end, not two. The padding lets the first and last word match like those in
    // the middle.
    return " " + std::string(kavro_core::text::trim(spaced)) + " ";
}

bool is_space_text(std::string_view text) { return names_one(text, SPACE); }

// Independent of is_space_text(): a text such as "navy astronaut" answers true to both.
bool is_military_text(std::string_view text) { return names_one(text, MILITARY); }

}  // namespace kavro_net::sources
