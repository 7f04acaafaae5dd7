/*
 * Pins down how written text turns into a flat list of upper-case words to be spoken. Three table
 * tests pass their rows to one shared helper, which runs spoken_letters and compares the pieces in
 * order. Another test calls the number readers cardinal and digits directly, so a wrong number
 * word can be told from a wrong split of the text. The last test checks the form of the pieces
 * over a megabyte of mixed text instead of an exact list. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>
#include <kavro_voice/spoken.h>

#include <string>
#include <vector>

namespace {

using kavro_voice::spoken::cardinal;
using kavro_voice::spoken::digits;
using kavro_voice::spoken::spoken_letters;
using Words = std::vector<std::string>;

struct Case {
    std::string text;
    Words pieces;
};

// The rows are checked with EXPECT, so one wrong row doesn't hide the rest. The trace carries the
// text because a failure in here points to the same line for each row.
void expect_pieces(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(spoken_letters(c.text), c.pieces);
    }
}

TEST(SpokenLetters, LettersApostrophesAndSeparators) {
    // U+2019 and the backtick count as apostrophes inside a word, and at a word's edge they are
    // dropped like quotes. Accents are removed and ligatures opened, so U+FB01 gives FI and U+00DF
    // gives SS. Cyrillic letters make no piece of their own but still end the word before them:
    // ABC and DEF stay apart.
    expect_pieces({
        {"", {}},
        {"rock & roll", {"ROCK", "AND", "ROLL"}},
        {"rock&roll", {"ROCK", "AND", "ROLL"}},
        {"don\u2019t", {"DON'T"}},
        {"\u2018quoted\u2019", {"QUOTED"}},
        {"'quoted'", {"QUOTED"}},
        {"rock`n", {"ROCK'N"}},
        {"''", {}},
        {"Caf\u00E9", {"CAFE"}},
        {"Cafe\u0301", {"CAFE"}},
        {"\uFB01ne", {"FINE"}},
        {"na\u00EFve-stra\u00DFe", {"NAIVE", "STRASSE"}},
        {"\u043F\u0440\u0438\u0432\u0435\u0442", {}},
        {"abc\u043F\u0440\u0438def", {"ABC", "DEF"}},
        {"...!?,;", {}},
        {"hello, world.", {"HELLO", "WORLD"}},
    });
}

TEST(SpokenLetters, NumbersMoneyPercentages) {
    // The dollar sign is written first but spoken last. DOLLAR is singular for $1 and $01, while
    // $1.50 takes the plural. Digits after the point are read one by one. A leading zero makes the
    // whole part read by digit too, as in 007. Twelve digits are still read as one number,
    // thirteen digit by digit. The comma in 1,999 keeps it from being read as a year.
    expect_pieces({
        {"50%", {"FIFTY", "PERCENT"}},
        {"$5", {"FIVE", "DOLLARS"}},
        {"$1", {"ONE", "DOLLAR"}},
        {"$01", {"ZERO", "ONE", "DOLLAR"}},
        {"$1.50", {"ONE", "POINT", "FIVE", "ZERO", "DOLLARS"}},
        {"$0.99", {"ZERO", "POINT", "NINE", "NINE", "DOLLARS"}},
        {"$2,500,000", {"TWO", "MILLION", "FIVE", "HUNDRED", "THOUSAND", "DOLLARS"}},
        {"3.14", {"THREE", "POINT", "ONE", "FOUR"}},
        {"12.5%", {"TWELVE", "POINT", "FIVE", "PERCENT"}},
        {"0", {"ZERO"}},
        {"007", {"ZERO", "ZERO", "SEVEN"}},
        {"101", {"ONE", "HUNDRED", "ONE"}},
        {"1,999", {"ONE", "THOUSAND", "NINE", "HUNDRED", "NINETY", "NINE"}},
        {"999999999999",
         {"NINE", "HUNDRED", "NINETY", "NINE", "BILLION", "NINE", "HUNDRED", "NINETY", "NINE", "MILLION", "NINE",
          "HUNDRED", "NINETY", "NINE", "THOUSAND", "NINE", "HUNDRED", "NINETY", "NINE"}},
        {"1234567890123",
         {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "ZERO", "ONE", "TWO", "THREE"}},
        {"00.5", {"ZERO", "ZERO", "POINT", "FIVE"}},
        {"abc123def", {"ABC", "ONE", "HUNDRED", "TWENTY", "THREE", "DEF"}},
        {"x\u00B2", {"X", "TWO"}},
        {"1.", {"ONE"}},
    });
}

TEST(SpokenLetters, YearsAndOrdinals) {
    // Plain numbers from 1100 to 2099 are read as years in two halves, and the rows 1099 and 2100
    // hold the outer edges. 1905 needs OH for its zero, and 2005 is read as a plain number. An
    // ordinal suffix turns off the year reading, so 1999th starts with ONE THOUSAND and just its
    // last word changes. After a fraction or a leading zero the suffix is dropped: 01st gives ZERO
    // ONE.
    expect_pieces({
        {"1999", {"NINETEEN", "NINETY", "NINE"}},
        {"1905", {"NINETEEN", "OH", "FIVE"}},
        {"1900", {"NINETEEN", "HUNDRED"}},
        {"2024", {"TWENTY", "TWENTY", "FOUR"}},
        {"2005", {"TWO", "THOUSAND", "FIVE"}},
        {"2010", {"TWENTY", "TEN"}},
        {"1099", {"ONE", "THOUSAND", "NINETY", "NINE"}},
        {"1100", {"ELEVEN", "HUNDRED"}},
        {"2099", {"TWENTY", "NINETY", "NINE"}},
        {"2100", {"TWO", "THOUSAND", "ONE", "HUNDRED"}},
        {"1st", {"FIRST"}},
        {"2ND", {"SECOND"}},
        {"3rd", {"THIRD"}},
        {"5th", {"FIFTH"}},
        {"8th", {"EIGHTH"}},
        {"9th", {"NINTH"}},
        {"12th", {"TWELFTH"}},
        {"21st", {"TWENTY", "FIRST"}},
        {"30th", {"THIRTIETH"}},
        {"100th", {"ONE", "HUNDREDTH"}},
        {"11th", {"ELEVENTH"}},
        {"4th", {"FOURTH"}},
        {"0th", {"ZEROTH"}},
        {"1999th", {"ONE", "THOUSAND", "NINE", "HUNDRED", "NINETY", "NINTH"}},
        {"1.5th", {"ONE", "POINT", "FIVE"}},
        {"01st", {"ZERO", "ONE"}},
    });
}

TEST(SpokenNumbers, CardinalsAndDigits) {
    struct Number {
        std::uint64_t n;
        Words words;
    };
    // BILLION is the largest unit, so a million million is its count of billions, 1000, read as a
    // number of its own: ONE THOUSAND BILLION.
    const std::vector<Number> numbers = {
        {0, {"ZERO"}},
        {19, {"NINETEEN"}},
        {20, {"TWENTY"}},
        {21, {"TWENTY", "ONE"}},
        {100, {"ONE", "HUNDRED"}},
        {110, {"ONE", "HUNDRED", "TEN"}},
        {1000, {"ONE", "THOUSAND"}},
        {1001, {"ONE", "THOUSAND", "ONE"}},
        {1'000'000, {"ONE", "MILLION"}},
        {1'000'000'000'000, {"ONE", "THOUSAND", "BILLION"}},
    };
    for (const Number& c : numbers) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(cardinal(c.n), c.words);
    }
    EXPECT_EQ(digits("0459"), (Words{"ZERO", "FOUR", "FIVE", "NINE"}));
    // A character that is no digit reads as ZERO and isn't skipped, so "1x" still gives two words.
    EXPECT_EQ(digits("1x"), (Words{"ONE", "ZERO"}));
    EXPECT_TRUE(digits("").empty());
    // The largest number: every word still comes from the tables.
    for (const std::string& w : cardinal(UINT64_MAX)) EXPECT_FALSE(w.empty());
}

TEST(SpokenLetters, EveryPieceIsLettersAndInnerApostrophesOnly) {
    // A megabyte of mixed text, numbers and symbols: each piece keeps the promised form.
    std::string text;
    while (text.size() < (1u << 20)) text += "It's 3.5% of $1,000 \u2014 caf\u00E9 & 21st 'x' ''' \u00BD 1999 ?! ";
    const auto pieces = spoken_letters(text);
    // An empty result would pass the loop below without a single check.
    ASSERT_FALSE(pieces.empty());
    // ASSERT stops at the first bad piece, as a fault in the repeated sentence would otherwise be
    // reported thousands of times.
    for (const std::string& p : pieces) {
        ASSERT_FALSE(p.empty());
        ASSERT_NE(p.front(), '\'');
        ASSERT_NE(p.back(), '\'');
        for (char c : p) ASSERT_TRUE((c >= 'A' && c <= 'Z') || c == '\'') << p;
    }
    // Text that is not UTF-8 is read with replacement characters, never a crash.
    EXPECT_EQ(spoken_letters("ab\xff\xfe"
                             "cd 2"),
              (Words{"AB", "CD", "TWO"}));
}

}  // namespace
