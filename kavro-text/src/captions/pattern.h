// Regular expressions of the caption readers, compiled once and shared by every thread.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kavro_text::captions::patterns {

// A pattern compiled once, shared by every thread. `\s` is Unicode white space; digits are written [0-9] so that
// only ASCII digits match.
//
// PCRE2 checks a UTF subject from the start offset to its end on every call unless told not to, so matching a
// text repeatedly from later and later offsets re-reads the rest of it each time: 40,000 SubRip cues took over a
// minute. The first match of a walk through a text checks it; every later match of the same walk skips the check.
class Pattern {
  public:
    /// Groups a pattern may have.
    static constexpr std::size_t MAX_GROUPS = 8;

    explicit Pattern(std::string_view source) {
        int err = 0;
        PCRE2_SIZE at = 0;
        code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF | PCRE2_UCP,
                                  &err, &at, nullptr));
        if (!code_) throw std::logic_error("caption pattern does not compile");
        std::uint32_t groups = 0;
        pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
        if (groups > MAX_GROUPS) throw std::logic_error("caption pattern has too many groups");
        pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE);
    }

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
    [[nodiscard]] std::string replace_all(std::string_view text, std::string_view with) const {
        std::string out;
        std::size_t at = 0;
        each(text, [&](const Match& m) {
            out.append(text.substr(at, m.start - at)).append(with);
            at = m.end;
        });
        out.append(text.substr(std::min(at, text.size())));
        return out;
    }

  private:
    // Matches in one text, each at or after the previous one's offset.
    struct Walk {
        const Pattern& pattern;
        std::string_view text;
        bool checked = false;

        std::optional<Match> next(std::size_t from) {
            // Only the first call checks: PCRE2 then has read the text from `from` to its end, and no later call
            // starts before it.
            const std::uint32_t options = checked ? PCRE2_NO_UTF_CHECK : 0;
            pcre2_match_data* data = thread_match_data();
            const int rc = pcre2_match(pattern.code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                       from, options, data, nullptr);
            checked = true;
            if (rc <= 0) return std::nullopt;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
            Match m{ov[0], ov[1], {}};
            for (int g = 1; g < rc; ++g)
                if (ov[2 * g] != PCRE2_UNSET) m.groups[g - 1] = text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
            return m;
        }
    };

    // One match block per thread serves every walk, nested ones too: each match is copied out of it before
    // anything else matches. A block made per match cost as much as the match in the sanitizer builds.
    static pcre2_match_data* thread_match_data() {
        thread_local const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create(MAX_GROUPS + 1, nullptr), pcre2_match_data_free);
        return data.get();
    }

    // The offset after the character at `at`: an unchecked match must start on a character boundary.
    static std::size_t after_character(std::string_view text, std::size_t at) {
        std::size_t next = at + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        return next;
    }

    struct Free {
        void operator()(pcre2_code* c) const { pcre2_code_free(c); }
    };
    std::unique_ptr<pcre2_code, Free> code_;
};

}  // namespace kavro_text::captions::patterns
