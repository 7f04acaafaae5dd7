// Arbitrary bytes as the keyring's "keys" item: reading never fails, every key read is trimmed, non-blank and one
// a key may be, in table order; the set written back reads as the same set, and saving one more key keeps the rest.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "kavro_core/text.h"
#include "kavro_net/keys.h"
#include "kavro_net/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_net::keys;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto keys = OwnKeys::from_json(bytes);
    int last_row = -1;
    for (const auto& [field, value] : keys.entries()) {
        if (static_cast<int>(field) <= last_row) std::abort();
        last_row = static_cast<int>(field);
        if (value.empty() || kavro_core::text::trim(value) != value || !check_key(value)) std::abort();
    }
    if (OwnKeys::from_json(keys.to_json()) != keys) std::abort();

    KeyStore store(std::make_shared<kavro_net::store::MemoryStore>(bytes));
    if (store.load() != keys) std::abort();
    if (!store.save(KeyField::DvidsApiKey, " dvids ")) std::abort();
    const auto after = store.read();
    if (after.get(KeyField::DvidsApiKey) != "dvids") std::abort();
    for (const auto& [field, value] : keys.entries()) {
        if (field != KeyField::DvidsApiKey && after.get(field) != value) std::abort();
    }
    return 0;
}
