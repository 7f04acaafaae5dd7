// The user's own keys for outside services (stock sites, sound search, voices, AI providers, DVIDS), kept
// together as one JSON object in the secret item "keys" and read through one shared, mutex-guarded cache.
#pragma once

#include <tl/expected.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_net/store.h"

namespace kavro_net::keys {

/// The closed set of key names; the value is the row of the key table.
enum class KeyField {
    PexelsApiKey = 0,
    PixabayApiKey = 1,
    UnsplashAccessKey = 2,
    OpenverseClientId = 3,
    OpenverseClientSecret = 4,
    FreesoundApiKey = 5,
    ElevenLabsApiKey = 6,
    GeminiApiKey = 7,
    AnthropicApiKey = 8,
    OpenaiApiKey = 9,
    Ai33ProApiKey = 10,
    DvidsApiKey = 11,
};

/// Every field in table order.
inline constexpr std::array<KeyField, 12> ALL_KEY_FIELDS = {
    KeyField::PexelsApiKey,      KeyField::PixabayApiKey,         KeyField::UnsplashAccessKey,
    KeyField::OpenverseClientId, KeyField::OpenverseClientSecret, KeyField::FreesoundApiKey,
    KeyField::ElevenLabsApiKey,  KeyField::GeminiApiKey,          KeyField::AnthropicApiKey,
    KeyField::OpenaiApiKey,      KeyField::Ai33ProApiKey,         KeyField::DvidsApiKey,
};

/// The name used as the JSON key in the item ("pexelsApiKey").
[[nodiscard]] std::string_view key_name(KeyField field);
/// The label under which the Keys page shows it ("Openverse client ID").
[[nodiscard]] std::string_view key_label(KeyField field);
/// The field of a JSON key name; none for names outside the table.
[[nodiscard]] std::optional<KeyField> key_field(std::string_view name);

/// The longest key kept, in characters.
inline constexpr std::size_t MAX_KEY_CHARS = 8192;

/// A loaded set of keys: an ordered map from name to trimmed, non-blank text. After a read its order is the
/// table's; a name set later goes last; clearing a name moves the last entry into the freed place. A plain value.
class OwnKeys {
  public:
    OwnKeys() = default;
    /// Each text trimmed; blank ones skipped; a later pair for the same name replaces the earlier value in place.
    [[nodiscard]] static OwnKeys of(const std::vector<std::pair<KeyField, std::string>>& pairs);

    /// The value, or the empty text when not set.
    [[nodiscard]] std::string_view get(KeyField field) const;
    [[nodiscard]] bool has(KeyField field) const;
    /// (client id, client secret) when both halves are set; one half alone is no Openverse key.
    [[nodiscard]] std::optional<std::pair<std::string, std::string>> openverse() const;
    /// Every non-empty value, in map order.
    [[nodiscard]] std::vector<std::string> values() const;
    /// The entries in map order.
    [[nodiscard]] const std::vector<std::pair<KeyField, std::string>>& entries() const { return entries_; }

    /// Sets the entry to `value` as given (in its place, or last), or removes it when `value` is empty.
    void set(KeyField field, std::string value);
    /// The compact JSON object of the item, in map order.
    [[nodiscard]] std::string to_json() const;
    /// Reads the item's bytes: the table's names in table order whose values are text that is valid as a key once
    /// trimmed. Anything else (no bytes, not JSON, not an object, other names and values) is left out.
    [[nodiscard]] static OwnKeys from_json(std::string_view bytes);

    bool operator==(const OwnKeys&) const = default;

  private:
    std::vector<std::pair<KeyField, std::string>> entries_;
};

/// Why a key was not kept.
struct KeyError {
    enum class Code {
        Invalid,  ///< too long, or holding line breaks or other control characters: nothing was stored
        NotKept,  ///< the secret store refused the write
    };
    Code code;
    std::string message;  ///< one sentence for the user; never holds the key
};

/// Whether `value`, trimmed, can be kept as a key; the sentence why not.
[[nodiscard]] tl::expected<void, KeyError> check_key(std::string_view trimmed);

/// The key as the Keys page may show it: eight "•" followed by its last four characters when it has at least six,
/// else the eight "•" alone. A key is never shown whole.
[[nodiscard]] std::string masked_key(std::string_view key);

/// The shared cache over the item "keys". Built once by the application and shared by every thread.
class KeyStore {
  public:
    explicit KeyStore(std::shared_ptr<store::SessionStore> store) : store_(std::move(store)) {}

    /// The current keys: the cache once filled, else read from the item (under the cache mutex, so concurrent
    /// first loads read the item once).
    [[nodiscard]] OwnKeys load();
    /// The keys once a load has filled the cache; none before, without reading the item (a frame may ask).
    [[nodiscard]] std::optional<OwnKeys> loaded();
    /// The item's keys as stored now, without touching the cache.
    [[nodiscard]] OwnKeys read();
    /// Sets (trimmed, non-blank) or clears (blank) one key and writes the whole set back. On a refused write the
    /// cache becomes a fresh read of the item, so it shows what is really kept. Called from one thread at a time.
    [[nodiscard]] tl::expected<void, KeyError> save(KeyField field, std::string_view value);

  private:
    std::shared_ptr<store::SessionStore> store_;
    std::mutex mutex_;
    std::optional<OwnKeys> cache_;
};

}  // namespace kavro_net::keys
