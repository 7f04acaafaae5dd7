// Sound skeletons of Arabic-script and Devanagari words, and the word keys built on them.
#include <gtest/gtest.h>
#include <kavro_voice/skeleton.h>
#include <kavro_voice/transcript.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using kavro_voice::skeleton::sound_skeleton;

}  // namespace

// No value means the text holds nothing of either script. Text of these scripts without a
// consonant class comes back as its own characters, with presentation forms folded: U+FE8D gives
// U+0627.
TEST(SoundSkeleton, ConsonantClassesOfBothScripts) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> want;
    };
    // Vowel signs drop out before neighbours of one class merge, so U+092C U+093E U+092D gives a
    // single b. In U+0915 U+093E U+092E U+093E U+0915 the m stands between the two k's and both
    // stay. Capital S is the class of U+0634, apart from the small s of U+062B and U+0633, and
    // Latin letters next to Devanagari ones are left out.
    const std::vector<Case> cases = {
        {"latin only", "hello", std::nullopt},
        {"empty", "", std::nullopt},
        {"digits and punctuation", "42, ...", std::nullopt},
        {"vowel letters only: alef yeh", "\u0627\u06CC", "\u0627\u06CC"},
        {"vowel letters only, compatibility form", "\uFE8D", "\u0627"},
        {"ba, vowel sign, bha collapse", "\u092C\u093E\u092D", "b"},
        {"precomposed dddha", "\u095C", "r"},
        {"dda plus nukta", "\u0921\u093C", "r"},
        {"precomposed rha", "\u095D", "rh"},
        {"ddha plus nukta", "\u0922\u093C", "rh"},
        {"gaf", "\u06AF", "k"},
        {"ghain", "\u063A", "k"},
        {"devanagari ga", "\u0917", "k"},
        {"peh", "\u067E", "p"},
        {"feh", "\u0641", "p"},
        {"theh", "\u062B", "s"},
        {"mixed latin and devanagari", "ab\u0915x\u092E", "km"},
        {"sheen and sha are S", "\u0634\u0627\u0647", "Sh"},
        {"urdu pakistan", "\u067E\u0627\u06A9\u0633\u062A\u0627\u0646", "pkstn"},
        {"hindi with anusvara", "\u0939\u093F\u0902\u0926\u0940", "hnd"},
        {"hindi with na and virama", "\u0939\u093F\u0928\u094D\u0926\u0940", "hnd"},
        {"aspiration differs only", "\u0915\u0916\u093E", "k"},
        {"equal classes apart stay apart", "\u0915\u093E\u092E\u093E\u0915", "kmk"},
        {"arabic digits have no class", "\u0661\u0662", "\u0661\u0662"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole optionals tells "no skeleton" apart from an empty string.
        EXPECT_EQ(sound_skeleton(c.text), c.want);
    }
}

TEST(SoundSkeleton, TwoSpellingsOfOneWordShareAWordKey) {
    namespace tr = kavro_voice::transcript;
    struct Case {
        const char* name;
        std::string a, b, key;
    };
    const std::vector<Case> cases = {
        {"anusvara or na with virama", "\u0939\u093F\u0902\u0926\u0940", "\u0939\u093F\u0928\u094D\u0926\u0940", "hnd"},
        {"precomposed or split nukta", "\u092A\u095D", "\u092A\u0922\u093C", "prh"},
        {"urdu heh and heh goal", "\u06A9\u0647", "\u06A9\u06C1", "kh"},
        {"a word with punctuation", "\u0628\u0627\u062A\u060C", "\u0628\u0627\u062A", "bt"},
        {"vowel letters keep their own key", "\u0627\u06CC!", "\u0627\u06CC", "\u0627\u06CC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both spellings are held against the written key and not against each other, so two
        // spellings that went wrong in the same way would still fail.
        EXPECT_EQ(tr::normalize(c.a), c.key);
        EXPECT_EQ(tr::normalize(c.b), c.key);
    }
    // Latin text has no skeleton, so its key is the lower-cased word without its punctuation.
    EXPECT_EQ(tr::normalize("Hello,"), "hello");
}
