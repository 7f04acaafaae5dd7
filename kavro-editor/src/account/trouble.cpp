/*
 * Maps an error code to a Trouble that either stands alone or carries the given words, in most
 * cases with a friendlier sentence and the spot it belongs to. Separately, it judges the shape of
 * a typed email address. The address is trimmed and scanned by decoded character, so blanks beyond
 * ASCII count too. Neither entry point keeps state between calls.
 */
#include <algorithm>

#include "kavro_core/utf8.h"
#include "kavro_editor/account/account_ui.h"

namespace kavro_editor::account::trouble {

namespace {

// Unicode White_Space.
bool blank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trimmed(std::string_view t) {
    // Leading blanks.
    while (!t.empty()) {
        const auto d = kavro_core::utf8::decode(t, 0);
        if (!blank(d.c)) break;
        t.remove_prefix(d.next);
    }
    // Trailing blanks: find the last character that is not one.
    std::size_t end = 0;
    // Scans forward, keeping the end of the last non-blank character: "a b " gives 3. Text of
    // blanks alone is already empty here and stays so.
    for (std::size_t at = 0; at < t.size();) {
        const auto d = kavro_core::utf8::decode(t, at);
        if (!blank(d.c)) end = d.next;
        at = d.next;
    }
    return t.substr(0, end);
}

}  // namespace

Trouble trouble_of(std::string_view code, std::string words, bool caps_lock, Spot password_spot) {
    if (code == "offline") return Offline{};
    if (code == "too_many_requests") return TooMany{};
    if (code == "server_error") return Server{};
    if (code == "email_taken") return Field{std::move(words), "That email already has an account 🙂", Spot::Email};
    if (code == "email_not_confirmed") {
        return Field{std::move(words), "That email isn’t confirmed yet ✉️", Spot::Email};
    }
    if (code == "wrong_password" || code == "invalid_credentials") {
        return Field{std::move(words),
                     caps_lock ? "Caps Lock is on — that may be it ⇪" : "Hmm, that password doesn’t look right 🤔",
                     Spot::Password};
    }
    // The caller chooses the spot for these codes; the other field troubles have fixed ones.
    if (code == "weak_password" || code == "same_password" || code == "password_leaked") {
        return Field{std::move(words), "Let’s pick a stronger password 🔒", password_spot};
    }
    if (code == "code_invalid" || code == "mfa_code_invalid") {
        return Field{std::move(words), "That code didn’t work 🤔", Spot::Code};
    }
    // An unlisted code, even an empty one, still passes its words on.
    return Other{std::move(words)};
}

bool email_looks_wrong(std::string_view text) {
    const std::string_view t = trimmed(text);
    for (std::size_t at = 0; at < t.size();) {
        const auto d = kavro_core::utf8::decode(t, at);
        // Outer blanks are already trimmed, so this one lies inside the address.
        if (blank(d.c)) return true;
        at = d.next;
    }
    const auto a = t.find('@');
    if (a == std::string_view::npos || a == 0) return true;
    const std::string_view domain = t.substr(a + 1);
    if (domain.find('@') != std::string_view::npos) return true;
    const auto dot = domain.rfind('.');
    return dot == std::string_view::npos || dot == 0 || dot + 1 == domain.size();
}

}  // namespace kavro_editor::account::trouble
