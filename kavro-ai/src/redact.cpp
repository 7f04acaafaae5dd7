#include "kavro_ai/redact.h"

#include "kavro_core/pattern.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"

namespace kavro_ai::redact {

namespace {

using kavro_core::pattern::Pattern;

// The expressions' word boundaries are ASCII ones: the shared matcher's `\b` knows Unicode letters, and a token
// glued to "é" must still be found.
const std::string WORD = "[A-Za-z0-9_]";
const std::string BOUNDARY = "(?:(?<=" + WORD + ")(?!" + WORD + ")|(?<!" + WORD + ")(?=" + WORD + "))";

const Pattern& key_prefixed() {
    static const Pattern p(BOUNDARY + "(?:sk|pk|rk)-[A-Za-z0-9_*.\\-]{4,}");
    return p;
}
const Pattern& google_key() {
    static const Pattern p(BOUNDARY + "AIza[0-9A-Za-z_\\-]{10,}");
    return p;
}
const Pattern& long_token() {
    static const Pattern p(BOUNDARY + "[A-Za-z0-9_\\-]{40,}" + BOUNDARY);
    return p;
}
const Pattern& private_path() {
    static const Pattern p("/(?:Users|Volumes|private|var|tmp|home|opt|Applications|Library|etc)/[^\\s\"'`<>)\\]]*");
    return p;
}

constexpr std::string_view HIDDEN = "[hidden]";

bool continues_word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

}  // namespace

std::string redact_secrets(std::string_view text) {
    // The matcher finds nothing in text that is not UTF-8, which would let a key through: such bytes become U+FFFD.
    const std::string readable = kavro_core::utf8::lossy(text);
    std::string out = key_prefixed().replace_all(readable, HIDDEN);
    out = google_key().replace_all(out, HIDDEN);
    return long_token().replace_all(out, HIDDEN);
}

std::string redact_for_agent(std::string_view text, const std::vector<std::string>& private_texts) {
    std::string masked = kavro_core::utf8::lossy(text);
    for (const auto& secret : private_texts) {
        if (kavro_core::text::utf16_length(secret) >= 8)
            masked = kavro_core::text::replace_every(masked, secret, HIDDEN);
    }
    masked = redact_secrets(masked);
    std::string out;
    std::size_t at = 0;
    private_path().each(masked, [&](const Pattern::Match& m) {
        if (m.start > 0 && continues_word(masked[m.start - 1])) return;
        out.append(masked, at, m.start - at).append("[path]");
        at = m.end;
    });
    out.append(masked, at);
    return out;
}

}  // namespace kavro_ai::redact
