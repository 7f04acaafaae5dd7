#define PCRE2_CODE_UNIT_WIDTH 8
#include "kavro_core/pattern.h"

#include <pcre2.h>

#include <algorithm>
#include <stdexcept>

namespace kavro_core::pattern {
namespace {

// One match block per thread serves every walk, nested ones too: each match is copied out of it before anything
// else matches. A block made per match cost as much as the match in the sanitizer builds.
pcre2_match_data* thread_match_data() {
    thread_local const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create(Pattern::MAX_GROUPS + 1, nullptr), pcre2_match_data_free);
    return data.get();
}

}  // namespace

void Pattern::Free::operator()(pcre2_real_code_8* c) const { pcre2_code_free(c); }

Pattern::Pattern(std::string_view source, Syntax syntax) {
    int err = 0;
    PCRE2_SIZE at = 0;
    const std::uint32_t options =
        PCRE2_UTF | PCRE2_UCP | (syntax == Syntax::EcmaScript ? PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY : 0U);
    code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &err, &at, nullptr));
    if (!code_) throw std::logic_error("pattern does not compile");
    std::uint32_t groups = 0;
    pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
    if (groups > MAX_GROUPS) throw std::logic_error("pattern has too many groups");
    pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE);
}

std::optional<Pattern::Match> Pattern::Walk::next(std::size_t from) {
    // Only the first call checks: PCRE2 then has read the text from `from` to its end, and no later call starts
    // before it.
    const std::uint32_t options = checked ? PCRE2_NO_UTF_CHECK : 0;
    pcre2_match_data* data = thread_match_data();
    const int rc = pcre2_match(pattern.code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                               options, data, nullptr);
    checked = true;
    if (rc <= 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    Match m{ov[0], ov[1], {}};
    for (int g = 1; g < rc; ++g)
        if (ov[2 * g] != PCRE2_UNSET) m.groups[g - 1] = text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
    return m;
}

std::string Pattern::replace_all(std::string_view text, std::string_view with) const {
    std::string out;
    std::size_t at = 0;
    each(text, [&](const Match& m) {
        out.append(text.substr(at, m.start - at)).append(with);
        at = m.end;
    });
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

}  // namespace kavro_core::pattern
