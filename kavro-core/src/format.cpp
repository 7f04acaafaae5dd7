#include "kavro_core/format.h"
#include "kavro_core/spoken.h"

#include "kavro_core/frame_grid.h"
#include "kavro_core/json.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kavro_core::format {

namespace {

// ---- Exact decimal form of a double ------------------------------------------------------------

// A non-negative whole number in base 1e9 limbs, least significant first; just enough to write out the
// exact decimal value of a double.
class Big {
  public:
    explicit Big(std::uint64_t v) {
        while (v > 0) {
            limbs_.push_back(static_cast<std::uint32_t>(v % BASE));
            v /= BASE;
        }
    }

    void mul(std::uint32_t f) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            std::uint64_t p = static_cast<std::uint64_t>(limb) * f + carry;
            limb = static_cast<std::uint32_t>(p % BASE);
            carry = p / BASE;
        }
        while (carry > 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % BASE));
            carry /= BASE;
        }
    }

    /// Multiplies by base^n, base^k fitting 32 bits (2^29 or 5^13 chunks).
    void mul_pow(std::uint32_t base, std::uint32_t chunk_exp, std::uint32_t chunk, unsigned n) {
        for (; n >= chunk_exp; n -= chunk_exp) mul(chunk);
        std::uint32_t rest = 1;
        for (; n > 0; --n) rest *= base;
        if (rest > 1) mul(rest);
    }

    [[nodiscard]] std::string digits() const {
        if (limbs_.empty()) return "0";
        std::string s = fmt::format("{}", limbs_.back());
        for (auto it = limbs_.rbegin() + 1; it != limbs_.rend(); ++it)
            fmt::format_to(std::back_inserter(s), "{:09}", *it);
        return s;
    }

  private:
    static constexpr std::uint64_t BASE = 1000000000;
    std::vector<std::uint32_t> limbs_;
};

struct Exact {
    std::string whole;  // digits before the point, at least "0"
    std::string frac;   // every digit after the point up to the last non-zero one
};

// The exact decimal value of a finite, non-negative double (every double is m × 2^e).
Exact exact_decimal(double a) {
    auto bits = std::bit_cast<std::uint64_t>(a);
    auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    if (m == 0) return {"0", ""};
    while ((m & 1) == 0) {
        m >>= 1;
        ++e;
    }
    if (e >= 0) {
        Big b(m);
        b.mul_pow(2, 29, std::uint32_t{1} << 29, static_cast<unsigned>(e));
        return {b.digits(), ""};
    }
    auto k = static_cast<unsigned>(-e);
    std::uint64_t whole = k >= 64 ? 0 : m >> k;
    std::uint64_t f = k >= 64 ? m : m & ((std::uint64_t{1} << k) - 1);
    Exact out{fmt::format("{}", whole), ""};
    if (f == 0) return out;
    // f / 2^k = f × 5^k / 10^k, and f × 5^k < 10^k.
    Big b(f);
    b.mul_pow(5, 13, 1220703125u, k);
    std::string d = b.digits();
    out.frac.assign(k - d.size(), '0');
    out.frac += d;
    return out;
}

enum class Ties { ToEven, Up };

// The exact value of `a` written with `places` decimals, rounded to the nearest; `ties` breaks exact ties.
std::string fixed_exact(double a, std::size_t places, Ties ties) {
    Exact x = exact_decimal(a);
    std::string s = x.whole;
    bool up = false;
    if (x.frac.size() <= places) {
        s += x.frac;
        s.append(places - x.frac.size(), '0');
    } else {
        s.append(x.frac, 0, places);
        char next = x.frac[places];
        bool rest = x.frac.find_first_not_of('0', places + 1) != std::string::npos;
        bool odd = ((s.back() - '0') & 1) != 0;
        up = next > '5' || (next == '5' && (rest || ties == Ties::Up || odd));
    }
    if (up) {
        std::size_t i = s.size();
        while (i > 0 && s[i - 1] == '9') s[--i] = '0';
        if (i == 0) {
            s.insert(s.begin(), '1');
        } else {
            ++s[i - 1];
        }
    }
    std::size_t whole_len = s.size() - places;
    if (places > 0) s.insert(whole_len, 1, '.');
    return s;
}

// floor(v) as a whole number, v >= 0; values past the range saturate.
std::uint64_t floor_u64(double v) { return json::to_count(v); }

double finite_non_negative(double s) { return std::isfinite(s) && s > 0 ? s : 0.0; }

}  // namespace

std::string to_fixed(unsigned decimals, double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    constexpr unsigned WINDOW = 30;
    std::size_t d = std::min(decimals, 65505u);
    double e = std::fabs(x);
    std::string wide = fixed_exact(e, d + WINDOW, Ties::ToEven);
    std::string_view tail = std::string_view(wide).substr(wide.size() - WINDOW);
    if (tail.front() == '5' && tail.find_first_not_of('0', 1) == std::string_view::npos) {
        e = e + 0.5 * (1.0 / std::pow(10.0, static_cast<double>(d)));
    }
    // A tie can survive the nudge when e is so large that adding half a unit is lost in its rounding; it then
    // goes up, as toFixed does.
    std::string out = fixed_exact(e, d, Ties::Up);
    if (x < 0) out.insert(out.begin(), '-');
    return out;
}

std::string format_timecode(double seconds) {
    std::uint64_t c = floor_u64(finite_non_negative(seconds) * 100.0 + 0.5);
    std::uint64_t cc = c % 100;
    std::uint64_t ss = (c / 100) % 60;
    std::uint64_t hh = c / 360000;
    std::uint64_t mm = c / 6000 - hh * 60;
    if (c < 360000) return fmt::format("{}:{:02}.{:02}", mm, ss, cc);
    return fmt::format("{}:{:02}:{:02}.{:02}", hh, mm, ss, cc);
}

std::string length_text(double seconds) {
    const std::uint64_t s = floor_u64(finite_non_negative(seconds) + 0.5);
    if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
    return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

std::string frame_timecode(unsigned fps, std::string_view sep, double seconds) {
    std::uint64_t r = std::max(fps, 1u);
    std::uint64_t n = floor_u64(frame_grid::shown(finite_non_negative(seconds), static_cast<double>(r)));
    std::uint64_t w = n / r;
    return fmt::format("{:02}{}{:02}{}{:02}{}{:02}", w / 3600, sep, (w % 3600) / 60, sep, w % 60, sep, n % r);
}

std::string drop_frame_timecode(double seconds, double fps) {
    bool high = std::fabs(fps - 59.94) < 0.000001;
    double rate = high ? 60000.0 / 1001.0 : 30000.0 / 1001.0;
    std::uint64_t nominal = high ? 60 : 30;
    std::uint64_t dropped = high ? 4 : 2;
    auto ten_minutes = static_cast<std::uint64_t>(std::llround(rate * 600.0));
    std::uint64_t n = floor_u64(frame_grid::shown(finite_non_negative(seconds), rate));
    std::uint64_t tens = n / ten_minutes;
    std::uint64_t rem = n % ten_minutes;
    std::uint64_t add = tens * 9 * dropped;
    if (rem > dropped) add += dropped * ((rem - dropped) / (nominal * 60 - dropped));
    // Only absurd inputs come near the top of the range; saturate rather than wrap.
    n = n > std::numeric_limits<std::uint64_t>::max() - add ? std::numeric_limits<std::uint64_t>::max() : n + add;
    return fmt::format("{:02}:{:02}:{:02};{:02}", n / (nominal * 3600), (n / (nominal * 60)) % 60, (n / nominal) % 60,
                       n % nominal);
}

std::string clock_text(double t, double fps, bool frames, bool drop_frame) {
    fps = frame_grid::usable_rate(fps);
    if (!frames) {
        return format_timecode(t);
    }
    if (drop_frame && (std::abs(fps - 29.97) < 0.000001 || std::abs(fps - 59.94) < 0.000001)) {
        return drop_frame_timecode(t, fps);
    }
    return frame_timecode(static_cast<unsigned>(std::lround(fps)), ":", t);
}

}  // namespace kavro_core::format

namespace kavro_core::format {

std::string spoken_text(std::string_view form, double x) {
    const std::string pattern = "{:" + std::string(form) + "}";
    std::string text = fmt::format(fmt::runtime(pattern), x);
    // A minus before nothing but zeros says a zero.
    const bool negative = text.find('-') != std::string::npos;
    if (negative && text.find_first_of("123456789") == std::string::npos && std::isfinite(x)) {
        text = fmt::format(fmt::runtime(pattern), 0.0);
    }
    return text;
}

}  // namespace kavro_core::format
