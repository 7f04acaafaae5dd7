/*
 * Aligns the keys of a script with the keys heard in a recording by finding the cheapest chain of
 * matches and skips. align_keys sets up a band of table cells around the diagonal, fill_band
 * computes them row by row through best_step, and trace_matches then follows the stored steps back
 * from the last cell. One Costs object serves both passes, so the trace reuses distances already
 * worked out. The result has one entry per script key, empty where no match was found.
 */
#include <kavro_voice/transcript.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace kavro_voice::transcript {

namespace {

constexpr std::size_t BAND_MARGIN = 40;
// A one-to-one match costs at most 1, so pairing two unlike keys is cheaper than skipping both,
// which costs 2.
constexpr double SKIP = 1.0;
constexpr double PAIR_RATIO = 0.34;
constexpr double PAIR_COST = 0.34;
// Added to a joined match so that, at otherwise equal cost, plain one-to-one steps win.
constexpr double PAIR_PENALTY = 0.05;
// A later candidate must be cheaper by more than this, so rounding noise cannot overturn the order
// in which steps are tried.
constexpr double MARGIN = 1e-12;
constexpr double INF = std::numeric_limits<double>::infinity();

enum Back : std::uint8_t { NONE, ONE, HEARD_PAIR, SCRIPT_PAIR, SKIP_SCRIPT, SKIP_HEARD };

// Costs of key pairs, kept for one alignment.
class Costs {
  public:
    // Edit distance in bytes divided by the longer key's length, from 0 for equal keys to 1. For
    // "color" and "colour" the shared "colo" and "r" are trimmed, leaving one insertion, so the
    // cost is 1/6.
    double operator()(const std::string& a, const std::string& b) {
        if (a == b) return 0;
        std::string key = a;
        // The zero byte separates the two keys, so "ab" with "c" and "a" with "bc" do not share a
        // memo entry.
        key += '\0';
        key += b;
        if (auto it = memo_.find(key); it != memo_.end()) return it->second;
        std::size_t p = 0;
        while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
        // The suffix is counted only in what the prefix left over; otherwise "aa" and "aaa" would
        // have overlapping ends.
        std::size_t s = 0;
        while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
        const std::string_view x(a.data() + p, a.size() - p - s), y(b.data() + p, b.size() - p - s);
        std::vector<std::size_t> row(y.size() + 1);
        for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
        for (std::size_t i = 1; i <= x.size(); ++i) {
            // One row is reused for the whole table, so the old value up and to the left must be
            // saved before it is overwritten.
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= y.size(); ++j) {
                const std::size_t up = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
                diagonal = up;
            }
        }
        const double longest = static_cast<double>(std::max(a.size(), b.size()));
        const double cost = longest == 0 ? 0 : std::min(static_cast<double>(row[y.size()]) / longest, 1.0);
        memo_.emplace(std::move(key), cost);
        return cost;
    }

  private:
    std::unordered_map<std::string, double> memo_;
};

// Length difference over the longer length, a lower bound for the cost of the two keys. Since
// PAIR_RATIO equals PAIR_COST, testing it first only saves distance work and rejects no pair that
// the cost test would accept.
double ratio(std::size_t a, std::size_t b) {
    const std::size_t longest = std::max(a, b);
    return longest == 0 ? 0 : static_cast<double>(a > b ? a - b : b - a) / static_cast<double>(longest);
}

}  // namespace

std::string concat(const std::string& a, const std::string& b) { return a + b; }

namespace {

// The alignment table, kept in a band around the diagonal: row i keeps columns lo[i] .. lo[i] + width - 1.
struct KeyBand {
    std::size_t width;
    std::vector<std::size_t> lo, hi;
    std::vector<double> d;
    std::vector<std::uint8_t> back;

    // Needs e above 0, because the centre of each row divides by it. With e = 100 and h = 110 the
    // half width is 50, so row 10 is centred on column 11 and keeps columns 0 to 61. The last row
    // is centred on h, so the final cell is in the band.
    KeyBand(std::size_t e, std::size_t h)
        : width(2 * ((h > e ? h - e : e - h) + BAND_MARGIN) + 1),
          lo(e + 1),
          hi(e + 1),
          d((e + 1) * width, INF),
          back((e + 1) * width, NONE) {
        const std::size_t half = (width - 1) / 2;
        for (std::size_t i = 0; i <= e; ++i) {
            const auto centre =
                static_cast<std::size_t>(std::floor(static_cast<double>(i * h) / static_cast<double>(e) + 0.5));
            lo[i] = centre > half ? centre - half : 0;
            hi[i] = std::min(centre + half, h);
        }
    }
    [[nodiscard]] bool in_band(std::size_t i, std::size_t k) const { return k >= lo[i] && k <= hi[i]; }
    // Valid only for a column in the band; below lo[i] the unsigned subtraction would wrap. The at
    // method checks first and gives INF outside.
    [[nodiscard]] std::size_t cell(std::size_t i, std::size_t k) const { return i * width + (k - lo[i]); }
    [[nodiscard]] double at(std::size_t i, std::size_t k) const { return in_band(i, k) ? d[cell(i, k)] : INF; }
};

using Keys = std::vector<std::string>;

// The cheapest way into cell (i, k): one key for one, a key for two heard, two keys for one heard, or a skip.
std::pair<double, std::uint8_t> best_step(const KeyBand& band, std::size_t i, std::size_t k, const Keys& script,
                                          const Keys& heard, Costs& cost) {
    double best = INF;
    std::uint8_t code = NONE;
    // Candidates are tried in a fixed order and ties keep the earlier one. An infinite candidate
    // never wins, so a cell that cannot be reached keeps NONE.
    auto consider = [&](double candidate, std::uint8_t c) {
        if (candidate < best - MARGIN) {
            best = candidate;
            code = c;
        }
    };
    const std::string& key = script[i - 1];
    if (k >= 1) consider(band.at(i - 1, k - 1) + cost(key, heard[k - 1]), ONE);
    if (k >= 2) {
        // Catches a script word heard as two: "cannot" against "can" and "not" costs 0 plus the
        // pair penalty.
        const std::string joined = concat(heard[k - 2], heard[k - 1]);
        if (ratio(key.size(), joined.size()) <= PAIR_RATIO) {
            const double c = cost(key, joined);
            if (c <= PAIR_COST) consider((c + band.at(i - 1, k - 2)) + PAIR_PENALTY, HEARD_PAIR);
        }
    }
    if (i >= 2 && k >= 1) {
        const std::string joined = concat(script[i - 2], key);
        if (ratio(joined.size(), heard[k - 1].size()) <= PAIR_RATIO) {
            const double c = cost(joined, heard[k - 1]);
            if (c <= PAIR_COST) consider((c + band.at(i - 2, k - 1)) + PAIR_PENALTY, SCRIPT_PAIR);
        }
    }
    consider(band.at(i - 1, k) + SKIP, SKIP_SCRIPT);
    if (k >= 1) consider(band.at(i, k - 1) + SKIP, SKIP_HEARD);
    return {best, code};
}

// Rows go top down and columns left to right, because best_step reads the two rows above and the
// cell to the left.
void fill_band(KeyBand& band, const Keys& script, const Keys& heard, Costs& cost) {
    band.d[0] = 0;
    // Row 0 has used no script key, so reaching column k means skipping k heard keys, at a cost of
    // k.
    for (std::size_t k = std::max<std::size_t>(band.lo[0], 1); k <= band.hi[0]; ++k) {
        const double v = band.at(0, k - 1) + SKIP;
        band.d[k - band.lo[0]] = v;
        band.back[k - band.lo[0]] = std::isinf(v) ? NONE : SKIP_HEARD;
    }
    for (std::size_t i = 1; i <= script.size(); ++i) {
        for (std::size_t k = band.lo[i]; k <= band.hi[i]; ++k) {
            const auto [best, code] = best_step(band, i, k, script, heard, cost);
            band.d[band.cell(i, k)] = best;
            band.back[band.cell(i, k)] = code;
        }
    }
}

// Walks the table back from its last cell, naming each script key's match.
void trace_matches(const KeyBand& band, const Keys& script, const Keys& heard, Costs& cost,
                   std::vector<std::optional<Match>>& out) {
    std::size_t i = script.size(), k = heard.size();
    while (band.in_band(i, k) && !(i == 0 && k == 0)) {
        const std::uint8_t code = band.back[band.cell(i, k)];
        if (code == NONE) break;
        switch (code) {
            case ONE:
                out[i - 1] = Match{MatchKind::OneToOne, k - 1, false, cost(script[i - 1], heard[k - 1])};
                --i;
                --k;
                break;
            case HEARD_PAIR:
                // The match names the first of the two heard keys; the second is the one after it.
                out[i - 1] =
                    Match{MatchKind::HeardPair, k - 2, false, cost(script[i - 1], concat(heard[k - 2], heard[k - 1]))};
                --i;
                k -= 2;
                break;
            case SCRIPT_PAIR: {
                const double c = cost(concat(script[i - 2], script[i - 1]), heard[k - 1]);
                // Both script keys point to the same heard key, and the flag on the later one
                // tells the caller which share of its time to take.
                out[i - 2] = Match{MatchKind::ScriptPair, k - 1, false, c};
                out[i - 1] = Match{MatchKind::ScriptPair, k - 1, true, c};
                i -= 2;
                --k;
                break;
            }
            case SKIP_SCRIPT:
                --i;
                break;
            default:
                --k;
                break;
        }
    }
}

}  // namespace

std::vector<std::optional<Match>> align_keys(const std::vector<std::string>& script,
                                             const std::vector<std::string>& heard) {
    std::vector<std::optional<Match>> out(script.size());
    // An empty script must return here, before KeyBand divides by its length.
    if (script.empty()) return out;
    KeyBand band(script.size(), heard.size());
    Costs cost;
    fill_band(band, script, heard, cost);
    trace_matches(band, script, heard, cost, out);
    return out;
}

}  // namespace kavro_voice::transcript
