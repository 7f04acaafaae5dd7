// Floating-point numbers of JSON text, read correctly rounded. Boost.JSON 1.81 does not round them correctly
// (about one shortest-form double in ten reads back one unit in the last place off, so an unedited document
// changed on every save), so every parser of ours converts their text again with `std::from_chars`. A literal
// beyond the largest double is an error rather than infinity; one below the smallest subnormal rounds to zero,
// as correct rounding says.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/json/parse_in.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::json::detail {

class ExactNumber {
  public:
    explicit ExactNumber(HugeNumbers huge = HugeNumbers::Refused) : huge_(huge) {}

    /// A piece of a number that the parser delivers in more than one part.
    void part(std::string_view s) { text_.append(s); }

    /// An integer was read: the pieces gathered for it are done with.
    void integer() { text_.clear(); }

    /// The correctly rounded value of the number whose last piece is `last` (Boost's own reading is `rough`), or
    /// nothing when it lies beyond the largest double; `error()` then names it.
    [[nodiscard]] std::optional<double> finish(double rough, std::string_view last) {
        std::string_view text = last;
        if (!text_.empty()) {
            text_.append(last);
            text = text_;
        }
        double x = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), x);
        if (r.ec == std::errc::result_out_of_range && std::fabs(rough) < 1.0) {
            x = text.starts_with('-') ? -0.0 : 0.0;  // below the smallest subnormal
        } else if (r.ec == std::errc::result_out_of_range && huge_ != HugeNumbers::Refused &&
                   r.ptr == text.data() + text.size()) {
            x = text.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
        } else if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
            text_.assign(text);
            out_of_range_ = true;
            return std::nullopt;
        }
        text_.clear();
        return x;
    }

    /// What a number beyond the largest double is read as when it is not refused.
    [[nodiscard]] HugeNumbers huge() const { return huge_; }

    /// The error of a number beyond the largest double, once `finish` refused one.
    [[nodiscard]] std::optional<ReadError> error() const {
        if (!out_of_range_) return std::nullopt;
        return ReadError{fmt::format("number out of range: {}", text_), false, true};
    }

  private:
    std::string text_;  // the text of the number being read, when it came in more than one part
    bool out_of_range_ = false;
    HugeNumbers huge_;
};

}  // namespace kavro_core::json::detail
