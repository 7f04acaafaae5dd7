/*
 * Turns text into the upper-case words a speaker would say, leaving only the letters A to Z and
 * apostrophes inside words. spoken_letters drives the work: it decomposes the text, writes out
 * each number match as words, upper-cases the result and cuts it into words. The order matters,
 * because numbers must become letters before the final cut, which drops digits. The cardinal and
 * digits entry points share the same helpers, which append to a caller's vector so that longer
 * readings can be built from several calls.
 */
#include <kavro_core/icu_text.h>
#include <kavro_core/pattern.h>
#include <kavro_voice/spoken.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>

namespace kavro_voice::spoken {

namespace {

constexpr std::array<const char*, 20> SMALL = {
    "ZERO", "ONE",    "TWO",    "THREE",    "FOUR",     "FIVE",    "SIX",     "SEVEN",     "EIGHT",    "NINE",
    "TEN",  "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
constexpr std::array<const char*, 10> TENS = {"",      "",      "TWENTY",  "THIRTY", "FORTY",
                                              "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};

// Capture groups, counted from 0 in words_of: dollar sign, whole part, decimals, ordinal suffix,
// percent sign. The comma-grouped form is tried before plain digits; otherwise "1,234" would match
// only as "1". The pattern is built on the first call and reused.
const kavro_core::pattern::Pattern& num_pattern() {
    static const kavro_core::pattern::Pattern p(
        R"((?i)(\$)?([0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\.([0-9]+))?(st|nd|rd|th)?(%)?)");
    return p;
}

// Splits off the largest scale and calls itself for the count and for the remainder, so 1234 gives
// ONE THOUSAND TWO HUNDRED THIRTY FOUR. Remainders of zero are skipped, so ZERO appears only when
// the whole number is 0.
void append_cardinal(std::uint64_t n, std::vector<std::string>& out) {
    if (n < 20) {
        out.emplace_back(SMALL[n]);
    } else if (n < 100) {
        out.emplace_back(TENS[n / 10]);
        if (n % 10 != 0) out.emplace_back(SMALL[n % 10]);
    } else if (n < 1000) {
        out.emplace_back(SMALL[n / 100]);
        out.emplace_back("HUNDRED");
        if (n % 100 != 0) append_cardinal(n % 100, out);
    } else {
        // BILLION is the largest scale, so the count in front of it can itself run to thousands:
        // 10^12 reads ONE THOUSAND BILLION.
        const std::uint64_t scale = n >= 1'000'000'000 ? 1'000'000'000 : n >= 1'000'000 ? 1'000'000 : 1000;
        const char* word = scale == 1'000'000'000 ? "BILLION" : scale == 1'000'000 ? "MILLION" : "THOUSAND";
        append_cardinal(n / scale, out);
        out.emplace_back(word);
        if (n % scale != 0) append_cardinal(n % scale, out);
    }
}

// Takes only the last word of a cardinal: 21 is TWENTY ONE, and changing ONE gives TWENTY FIRST.
// Words ending in Y swap it for IETH, as in TWENTIETH.
std::string ordinal_of(const std::string& word) {
    if (word == "ONE") return "FIRST";
    if (word == "TWO") return "SECOND";
    if (word == "THREE") return "THIRD";
    if (word == "FIVE") return "FIFTH";
    if (word == "EIGHT") return "EIGHTH";
    if (word == "NINE") return "NINTH";
    if (word == "TWELVE") return "TWELFTH";
    if (!word.empty() && word.back() == 'Y') return word.substr(0, word.size() - 1) + "IETH";
    return word + "TH";
}

// Gives one word per byte; a byte that is not a digit reads as ZERO.
void append_digits(std::string_view text, std::vector<std::string>& out) {
    for (char c : text) out.emplace_back(c >= '0' && c <= '9' ? SMALL[static_cast<std::size_t>(c - '0')] : "ZERO");
}

// The spoken words of one number match.
std::vector<std::string> words_of(const kavro_core::pattern::Pattern::Match& m) {
    const bool dollar = m.groups[0].has_value();
    const std::string_view whole = m.groups[1].value_or("");
    const std::optional<std::string_view> decimals = m.groups[2];
    const bool ordinal = m.groups[3].has_value();
    const bool percent = m.groups[4].has_value();

    std::string d;
    for (char c : whole)
        if (c != ',') d += c;
    std::vector<std::string> out;
    // A lone digit, or up to 12 digits without a leading zero, is read as a value, which fits
    // easily in 64 bits. Anything else, such as 007 or a 13-digit number, is read digit by digit.
    if (d.size() < 2 || (d.size() <= 12 && d.front() != '0')) {
        std::uint64_t v = 0;
        for (char c : d) v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (decimals) {
            append_cardinal(v, out);
            out.emplace_back("POINT");
            append_digits(*decimals, out);
        } else if (!ordinal) {
            // Four digits written without a comma read as a year from 1100 to 2099, except 2000 to
            // 2009: 1984 is NINETEEN EIGHTY FOUR, 1905 is NINETEEN OH FIVE and 1900 is NINETEEN
            // HUNDRED, while 2005 stays TWO THOUSAND FIVE.
            const bool year = d.size() == 4 && whole.size() == 4 && v >= 1100 && v <= 2099 && !(v >= 2000 && v <= 2009);
            if (year) {
                append_cardinal(v / 100, out);
                const std::uint64_t r = v % 100;
                if (r == 0) {
                    out.emplace_back("HUNDRED");
                } else if (r >= 10) {
                    append_cardinal(r, out);
                } else {
                    out.emplace_back("OH");
                    out.emplace_back(SMALL[r]);
                }
            } else {
                append_cardinal(v, out);
            }
        } else {
            append_cardinal(v, out);
            out.back() = ordinal_of(out.back());
        }
    } else {
        append_digits(d, out);
        if (decimals) {
            out.emplace_back("POINT");
            append_digits(*decimals, out);
        }
    }
    if (dollar) {
        // The singular needs a value of exactly one and no decimals, so $1 takes DOLLAR but $1.50
        // takes DOLLARS. An all-zero amount leaves no first digit, and the npos test keeps substr
        // from throwing.
        const std::size_t first = d.find_first_not_of('0');
        const bool one = first != std::string::npos && d.substr(first) == "1";
        out.emplace_back(one && !decimals ? "DOLLAR" : "DOLLARS");
    }
    if (percent) out.emplace_back("PERCENT");
    return out;
}

// Compatibility decomposition without the combining marks of Latin accents, typographic apostrophes made plain.
std::string decomposed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString u = kavro_core::icu_text::from_utf8(text);
    // If ICU fails, the text goes on undecomposed, so accented letters stay whole and later split
    // words.
    if (U_SUCCESS(status)) {
        icu::UnicodeString n = nfkd->normalize(u, status);
        if (U_SUCCESS(status)) u = n;
    }
    icu::UnicodeString kept;
    // Stepping by UTF-16 unit is enough here: no surrogate falls in the tested values, so both
    // halves of a pair are copied in order.
    for (int32_t i = 0; i < u.length(); ++i) {
        const char16_t c = u.charAt(i);
        if (c >= 0x0300 && c <= 0x036F) continue;
        kept.append(c == 0x2018 || c == 0x2019 || c == 0x60 ? char16_t{'\''} : c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

}  // namespace

std::vector<std::string> cardinal(std::uint64_t n) {
    std::vector<std::string> out;
    append_cardinal(n, out);
    return out;
}

std::vector<std::string> digits(std::string_view text) {
    std::vector<std::string> out;
    append_digits(text, out);
    return out;
}

std::vector<std::string> spoken_letters(std::string_view text) {
    std::string s;
    for (char c : decomposed(text)) {
        if (c == '&') {
            s += " AND ";
        } else {
            s += c;
        }
    }

    std::string read;
    read.reserve(s.size());
    // End of the last match already copied; the text between matches is carried over from here.
    std::size_t at = 0;
    num_pattern().each(s, [&](const kavro_core::pattern::Pattern::Match& m) {
        read.append(s, at, m.start - at);
        // The spaces on both sides keep number words apart from touching letters, so "mp3" becomes
        // MP THREE.
        read += ' ';
        bool first = true;
        for (const std::string& w : words_of(m)) {
            if (!first) read += ' ';
            read += w;
            first = false;
        }
        read += ' ';
        at = m.end;
    });
    read.append(s, at, std::string::npos);

    std::string upper;
    // The root locale keeps the result independent of the machine's language, where a Turkish
    // locale would turn i into a dotted capital outside A to Z.
    kavro_core::icu_text::from_utf8(read).toUpper(icu::Locale::getRoot()).toUTF8String(upper);

    std::vector<std::string> out;
    // Trims apostrophes at both ends but keeps inner ones, so 'DON'T' gives DON'T. A piece that is
    // empty or only apostrophes adds no word.
    auto flush = [&](std::string& piece) {
        const std::size_t b = piece.find_first_not_of('\'');
        if (b != std::string::npos) {
            const std::size_t e = piece.find_last_not_of('\'');
            out.push_back(piece.substr(b, e - b + 1));
        }
        piece.clear();
    };
    std::string piece;
    for (char c : upper) {
        if ((c >= 'A' && c <= 'Z') || c == '\'') {
            piece += c;
        } else {
            flush(piece);
        }
    }
    // The last word has no separator after it, so it must be flushed here.
    flush(piece);
    return out;
}

}  // namespace kavro_voice::spoken
