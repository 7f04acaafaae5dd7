// The one error value of kavro-run: why a step of the auto-video run (the keyword plan, the voiceover, the footage
// search) could not be made.
#pragma once

#include <fmt/core.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_run {

/// A failure of the run: a kebab-case code ("stopped", "site-refused" …) and the sentence the run's step shows.
struct RunError {
    std::string code;
    std::string message;
    bool operator==(const RunError&) const = default;
    friend bool operator==(const RunError& e, std::string_view s) { return e.message == s; }
    friend std::ostream& operator<<(std::ostream& out, const RunError& e) { return out << e.message; }
};

/// A run error of `code` saying `message`.
[[nodiscard]] inline RunError run_error(std::string code, std::string message) {
    return RunError{std::move(code), std::move(message)};
}

}  // namespace kavro_run

/// "{}" writes the error's sentence.
template <>
struct fmt::formatter<kavro_run::RunError> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const kavro_run::RunError& e, Context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message, ctx);
    }
};
