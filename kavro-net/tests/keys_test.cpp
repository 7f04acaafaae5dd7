/*
 * Checks how a set of service keys is cleaned, ordered and written as JSON, and how a store keeps
 * that set in a single item behind a cache. The set is tested first, built from pairs and from
 * JSON text; the store tests then put a counting fake underneath, so that loads, saves and the
 * exact bytes kept can be compared. The last test covers the masked form of a key.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kavro_net/keys.h"
#include "support/fake_stores.h"

using kavro_net::keys::ALL_KEY_FIELDS;
using kavro_net::keys::KeyError;
using kavro_net::keys::KeyField;
using kavro_net::keys::KeyStore;
using kavro_net::keys::OwnKeys;
using kavro_net_test::CountingStore;

TEST(OwnKeys, TrimsSkipsBlanksAndKeepsItsOrder) {
    // A repeated name keeps its first position but takes the later value, so fs-2 comes out ahead
    // of un. Trimming also covers the no-break space U+00A0 and the ideographic space U+3000, and
    // a value that is blank after trimming adds no entry.
    const auto keys = OwnKeys::of({{KeyField::FreesoundApiKey, "  fs-1 \n"},
                                   {KeyField::PexelsApiKey, " \t "},
                                   {KeyField::UnsplashAccessKey, "\u00a0un\u3000"},
                                   {KeyField::FreesoundApiKey, "fs-2"}});
    EXPECT_EQ(keys.to_json(), R"({"freesoundApiKey":"fs-2","unsplashAccessKey":"un"})");
    EXPECT_FALSE(keys.has(KeyField::PexelsApiKey));
    EXPECT_EQ(keys.get(KeyField::PexelsApiKey), "");
    EXPECT_EQ(keys.values(), (std::vector<std::string>{"fs-2", "un"}));

    // A name set later goes last; clearing one moves the last entry into its place.
    auto more = keys;
    more.set(KeyField::DvidsApiKey, "dv");
    more.set(KeyField::GeminiApiKey, "ge");
    // Before this call the order is fs-2, un, dv, ge. Clearing the first entry moves ge into its
    // slot, which gives ge, un, dv.
    more.set(KeyField::FreesoundApiKey, "");
    EXPECT_EQ(more.to_json(), R"({"geminiApiKey":"ge","unsplashAccessKey":"un","dvidsApiKey":"dv"})");
    EXPECT_EQ(keys.to_json(), R"({"freesoundApiKey":"fs-2","unsplashAccessKey":"un"})");

    EXPECT_FALSE(OwnKeys::of({{KeyField::OpenverseClientId, "id"}}).openverse());
    EXPECT_FALSE(OwnKeys::of({{KeyField::OpenverseClientSecret, "secret"}}).openverse());
    // The pair needs both halves and comes back as id then secret, whatever order they were set
    // in.
    const auto both = OwnKeys::of({{KeyField::OpenverseClientSecret, "secret"}, {KeyField::OpenverseClientId, "id"}});
    EXPECT_EQ(both.openverse(), (std::pair<std::string, std::string>{"id", "secret"}));
}

TEST(OwnKeys, ReadsOnlyTextKeysOfTheTableInTableOrder) {
    std::string all = "{";
    // The object is written in reverse table order, so the checks below can pass only if reading
    // restores the table's order. The size test leaves out the comma before the first member.
    for (auto it = ALL_KEY_FIELDS.rbegin(); it != ALL_KEY_FIELDS.rend(); ++it) {
        all += fmt::format("{}\"{}\":\" v-{} \"", all.size() > 1 ? "," : "", kavro_net::keys::key_name(*it),
                           static_cast<int>(*it));
    }
    all += "}";
    const auto twelve = OwnKeys::from_json(all);
    // This must stop the test on a mismatch, since the loop below indexes entries by table
    // position. The count has to change along with the table.
    ASSERT_EQ(twelve.entries().size(), 12u);
    for (std::size_t i = 0; i < ALL_KEY_FIELDS.size(); ++i) {
        SCOPED_TRACE(kavro_net::keys::key_name(ALL_KEY_FIELDS[i]));
        EXPECT_EQ(twelve.entries()[i].first, ALL_KEY_FIELDS[i]);
        // The value was built from the enumerator's number and is compared with the table index,
        // so the two must stay equal for every field.
        EXPECT_EQ(twelve.get(ALL_KEY_FIELDS[i]), fmt::format("v-{}", i));
    }

    struct Case {
        const char* name;
        std::string bytes;
        std::string json;
    };
    const Case cases[] = {
        {"null", "null", "{}"},
        {"array", R"(["pexelsApiKey"])", "{}"},
        {"not JSON", "pexelsApiKey=abc", "{}"},
        {"cut short", R"({"pexelsApiKey":"abc")", "{}"},
        {"a number and a name outside the table", R"({"pexelsApiKey":12,"otherApiKey":"x"})", "{}"},
        {"blank and non-text values", R"({"pixabayApiKey":"  ","dvidsApiKey":{"k":"v"},"geminiApiKey":"g"})",
         R"({"geminiApiKey":"g"})"},
        {"a value no key may hold", R"({"openaiApiKey":"a\nb","anthropicApiKey":"ok"})", R"({"anthropicApiKey":"ok"})"},
        {"escapes", R"({"pexelsApiKey":"\u00e9\"\\"})", R"({"pexelsApiKey":"é\"\\"})"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(OwnKeys::from_json(k.bytes).to_json(), k.json);
    }
}

TEST(KeyStore, ReadsTheItemOnceAndSavesTheWholeSet) {
    auto item = std::make_shared<CountingStore>(std::string(R"({"pexelsApiKey":7,"madeUp":"x","pixabayApiKey":"p"})"));
    KeyStore store(item);
    std::vector<std::jthread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] { EXPECT_EQ(store.load().get(KeyField::PixabayApiKey), "p"); });
    }
    // Destroying the jthreads joins them, so all four reads are finished before the load count is
    // checked.
    readers.clear();
    EXPECT_EQ(store.load().to_json(), R"({"pixabayApiKey":"p"})");
    EXPECT_EQ(item->loads, 1);

    ASSERT_TRUE(store.save(KeyField::ElevenLabsApiKey, "  el-key  "));
    // A save writes the whole cleaned set, so the numeric value and the unknown name from the
    // starting bytes are gone from the item.
    EXPECT_EQ(item->bytes, R"({"pixabayApiKey":"p","elevenLabsApiKey":"el-key"})");
    EXPECT_EQ(store.load().get(KeyField::ElevenLabsApiKey), "el-key");
    ASSERT_TRUE(store.save(KeyField::PixabayApiKey, " \t"));
    EXPECT_EQ(item->bytes, R"({"elevenLabsApiKey":"el-key"})");
    EXPECT_FALSE(store.load().has(KeyField::PixabayApiKey));
    EXPECT_EQ(store.read().to_json(), R"({"elevenLabsApiKey":"el-key"})");
    // The first load made one and read() went to the item again for the second; the saves and the
    // cached loads between them added none.
    EXPECT_EQ(item->loads, 2);

    // A refused write: the caller hears it, and the cache shows what the item really holds.
    item->refuse = true;
    const auto refused = store.save(KeyField::DvidsApiKey, "dv");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, KeyError::Code::NotKept);
    EXPECT_EQ(refused.error().message, "The key couldn\u2019t be kept: the system keyring isn\u2019t available.");
    EXPECT_EQ(store.load().to_json(), R"({"elevenLabsApiKey":"el-key"})");
}

TEST(KeyStore, RefusesKeysNoServiceCouldTakeAndStoresNothing) {
    struct Case {
        const char* name;
        std::string value;
        std::string message;
    };
    const Case cases[] = {
        {"a key of 1 MB", std::string(1 << 20, 'k'), "A key can be at most 8,192 characters long."},
        {"a line break inside", "abc\r\nX-Injected: 1",
         "A key can\u2019t hold line breaks or other control characters."},
        {"not UTF-8", "abc\xff", "A key must be plain text."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto item = std::make_shared<CountingStore>(std::string(R"({"pexelsApiKey":"kept"})"));
        KeyStore store(item);
        const auto r = store.save(KeyField::PexelsApiKey, k.value);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, KeyError::Code::Invalid);
        EXPECT_EQ(r.error().message, k.message);
        // A bad value is turned down before the item is written, and the key already kept stays
        // readable.
        EXPECT_EQ(item->saves, 0);
        EXPECT_EQ(store.load().get(KeyField::PexelsApiKey), "kept");
    }
    // The longest key allowed is kept, counted in characters.
    auto item = std::make_shared<CountingStore>();
    KeyStore store(item);
    std::string longest;
    // This character takes two bytes in UTF-8, so a limit counted in bytes would refuse the key at
    // half this length.
    for (std::size_t i = 0; i < kavro_net::keys::MAX_KEY_CHARS; ++i) longest += "\u00e9";
    EXPECT_TRUE(store.save(KeyField::OpenaiApiKey, longest));
    EXPECT_EQ(store.read().get(KeyField::OpenaiApiKey), longest);
}

TEST(KeyStore, MasksAKeyToItsLastFourCharacters) {
    const std::string dots = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
    struct Case {
        std::string key, shown;
    };
    // Six characters show the last four, but five show none, as four of five would give nearly the
    // whole key away. There are always eight dots, so the mask doesn't tell the key's length. The
    // accented case would show two characters if bytes were counted.
    const Case cases[] = {
        {"sk-abcdef1234", dots + "1234"},
        {"abcdef", dots + "cdef"},
        {"abcde", dots},
        {"", dots},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", dots + "\u00e9\u00e9\u00e9\u00e9"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(kavro_net::keys::masked_key(k.key), k.shown);
    }
}
