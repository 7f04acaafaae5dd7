#pragma once
// A regular expression compiled once (PCRE2, UTF with Unicode properties, JIT) and shared by every thread: `\s` is
// Unicode white space and `.` any character but a line feed. Patterns are the program's own, so one that does not
// compile is a programming error and throws at construction.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace kavro_core::pattern {

class Pattern {
  public:
    /// Groups a pattern may have.
    static constexpr std::size_t MAX_GROUPS = 8;

    /// How the source is written: PCRE2's own syntax, or a JSON Schema's (ECMAScript): `\\uhhhh` names a character,
    /// `\\x` takes exactly two hex digits and `$` matches only at the very end.
    enum class Syntax { Pcre, EcmaScript };

    explicit Pattern(std::string_view source, Syntax syntax = Syntax::Pcre);

    struct Match {
        std::size_t start = 0, end = 0;
        std::array<std::optional<std::string_view>, MAX_GROUPS> groups;  ///< group 1 first; none past the last
    };

    /// The first match at or after `from`; none on no match (or text that is not UTF-8).
    [[nodiscard]] std::optional<Match> find(std::string_view text, std::size_t from = 0) const {
        return Walk{*this, text}.next(from);
    }

    /// Calls `visit(const Match&)` for every match, left to right.
    template <class Visit>
    void each(std::string_view text, Visit visit) const {
        Walk walk{*this, text};
        std::size_t from = 0;
        while (from <= text.size()) {
            const auto m = walk.next(from);
            if (!m) break;
            from = m->end > m->start ? m->end : after_character(text, m->end);
            visit(*m);
        }
    }

    /// The text with every match replaced by `with`.
    [[nodiscard]] std::string replace_all(std::string_view text, std::string_view with) const;

  private:
    // Matches in one text, each at or after the previous one's offset. PCRE2 checks a UTF subject from the start
    // offset to its end on every call unless told not to, so matching a text repeatedly from later and later
    // offsets would re-read the rest of it each time (40,000 SubRip cues took over a minute): the first match of a
    // walk checks the text, every later match of the same walk skips the check.
    struct Walk {
        const Pattern& pattern;
        std::string_view text;
        bool checked = false;
        std::optional<Match> next(std::size_t from);
    };

    // The offset after the character at `at`: an unchecked match must start on a character boundary.
    static std::size_t after_character(std::string_view text, std::size_t at) {
        std::size_t next = at + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        return next;
    }

    struct Free {
        void operator()(pcre2_real_code_8* c) const;
    };
    std::unique_ptr<pcre2_real_code_8, Free> code_;
};

}  // namespace kavro_core::pattern
