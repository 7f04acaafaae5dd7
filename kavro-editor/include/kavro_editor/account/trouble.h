#pragma once
// What a failed sign-in call means for the sign-in screen: the field it belongs to and the mascot's line, or a
// trouble of the whole screen (offline, too many tries, the server).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace kavro_editor::account {

namespace trouble {

/// A field of the sign-in forms.
enum class Spot : std::uint8_t { Email = 0, Password = 1, NewPassword = 2, Code = 3, Name = 4 };

/// The failure belongs to one field: `words` under it, `line` said by the mascot.
struct Field {
    std::string words;
    std::string_view line;
    Spot spot;
    bool operator==(const Field&) const = default;
};
struct Offline {
    bool operator==(const Offline&) const = default;
};
struct TooMany {
    bool operator==(const TooMany&) const = default;
};
struct Server {
    bool operator==(const Server&) const = default;
};
struct Other {
    std::string words;
    bool operator==(const Other&) const = default;
};
using Trouble = std::variant<Field, Offline, TooMany, Server, Other>;

/// What a failed sign-in call means for the screen, by its error code (compared exactly).
[[nodiscard]] Trouble trouble_of(std::string_view code, std::string words, bool caps_lock, Spot password_spot);
/// True when the text should not be sent as an e-mail address.
[[nodiscard]] bool email_looks_wrong(std::string_view text);

}  // namespace trouble

}  // namespace kavro_editor::account
