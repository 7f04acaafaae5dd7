/*
 * Checks the editing of property keys: storing lists, setting, moving and removing keys, easing
 * them, and keeping spans in step. Functions such as set_key and remove_key_at return a new key
 * list, and the move, delete and toggle functions return a changed item, while put_keys,
 * with_prop_keys, without_keys and write_static alter the item they are given. When a property
 * loses its last key, its value moves to the static place. Many tests store keys with
 * with_prop_keys, edit the item and read the list back through keys_of.
 */
#include "kavro_render/keys/edit.h"
#include "kavro_render/keys/write.h"
#include "util.h"

namespace kavro_render::keys {
namespace {

using test::jo;
using test::text_of;

// Builds keys without an ease, each with a span of 1 and ten times its time as value. The list
// keeps the order given, so pass the times rising.
Keys keys_at(std::initializer_list<double> times) {
    Keys k;
    for (double t : times) k.push_back(Key{std::nullopt, t, t * 10, 1});
    return k;
}

std::vector<double> times_of(const Keys& k) {
    std::vector<double> out;
    for (const Key& key : k) out.push_back(key.time);
    return out;
}

// A span counts how many keys ahead the segment from a key reaches; 1 means the very next key.
std::vector<int> spans_of(const Keys& k) {
    std::vector<int> out;
    for (const Key& key : k) out.push_back(key.span);
    return out;
}

TEST(KeyJson, ExactForm) {
    // No ease and a span of 1 are the defaults, so "e" and "s" are left out of the text.
    EXPECT_EQ(text_of(key_json(Key{std::nullopt, 2, 0.5, 1})), R"({"t":2,"v":0.5})");
    EXPECT_EQ(text_of(key_json(Key{Ease::in_out(), 2, 0.5, 3})), R"({"t":2,"v":0.5,"e":"inOut","s":3})");
    // Written keys read back to the same list.
    json::Object item;
    Keys k = {Key{Ease::custom(0.1, 0.2, 0.3, 1.4), -1, 3, 2}, Key{std::nullopt, 0.5, 4, 1}, Key{Ease::out(), 2, 5, 1}};
    with_prop_keys(item, "x", k, std::nullopt);
    EXPECT_EQ(keys_of(item, "x"), k);
}

TEST(PutKeys, DropsEmptyListsAndSwapRemoves) {
    json::Object item = jo(R"({"keys": {}, "a": 1})");
    // Empty lists are not stored, and once no list remains the "keys" member goes as well.
    put_keys(item, jo(R"({"x": [], "opacity": []})"));
    EXPECT_EQ(text_of(item), R"({"a":1})");
    put_keys(item, jo(R"({"x": [], "y": [{"t": 0, "v": 1}]})"));
    EXPECT_EQ(text_of(item), R"({"a":1,"keys":{"y":[{"t":0,"v":1}]}})");

    json::Object three =
        jo(R"({"keys": {"opacity": [{"t": 0, "v": 1}], "x": [{"t": 0, "v": 1}], "y": [{"t": 0, "v": 1}]}})");
    // The last member fills the gap, so taking opacity out of opacity, x, y leaves y, x. An erase
    // that kept the order would change the written text.
    without_keys(three, {"opacity"});
    EXPECT_EQ(text_of(three), R"({"keys":{"y":[{"t":0,"v":1}],"x":[{"t":0,"v":1}]}})");

    json::Object op = jo(R"({"keys": {"opacity": [{"t": 0, "v": 1}]}})");
    with_prop_keys(op, "opacity", {}, 0.4);
    EXPECT_EQ(text_of(op), R"({"opacity":0.4})");
    op = jo(R"({"opacity": 0.2, "keys": {"opacity": [{"t": 0, "v": 1}]}})");
    // Opacity 1 is the default, so going static at 1 removes the member, including the old 0.2.
    with_prop_keys(op, "opacity", {}, 1);
    EXPECT_EQ(text_of(op), "{}");
}

TEST(WriteStatic, EachPropertyWhereItLives) {
    struct Case {
        const char* item;
        const char* name;
        double value;
        const char* want;
    };
    // Values are rounded and limited before they are stored: pan 0.4 becomes 0, its default, so
    // the member goes, and rotation 370 wraps to 10. A transform or adjust left with nothing but
    // defaults is removed whole. A property without a home, such as pan without "sound" or a
    // parameter without "effect", leaves the item alone.
    const Case cases[] = {
        {R"({"sound": {"pan": 20}})", "pan", 0.4, R"({"sound":{}})"},
        {R"({"sound": {}})", "pan", -0.6, R"({"sound":{"pan":-1}})"},
        {R"({"sound": {}})", "pan", 250, R"({"sound":{"pan":100}})"},
        {R"({})", "pan", 20, R"({})"},
        {R"({"sound": {}})", "volume", -75, R"({"sound":{"volumeDb":-60}})"},
        {R"({})", "param.speed", 2, R"({})"},
        {R"({"effect": "blur"})", "param.speed", 2, R"({"effect":"blur","params":{"speed":2}})"},
        {R"({"transform": {"scale": 1, "x": 0.5, "y": 0, "rotation": 0}})", "x", 0, R"({})"},
        {R"({})", "rotation", 370, R"({"transform":{"scale":1,"x":0,"y":0,"rotation":10}})"},
        {R"({"adjust": {"hdr": 5}})", "adjust.exposure", 80, R"({"adjust":{"hdr":5,"exposure":50}})"},
        {R"({"adjust": {"exposure": 5}})", "adjust.exposure", 0, R"({})"},
        {R"({"chroma": {"color": "#00FF00"}})", "chroma.color", 3, R"({"chroma":{"color":3}})"},
        {R"({"chroma": {"intensity": 4}})", "chroma.intensity", 140, R"({"chroma":{"intensity":100}})"},
        {R"({"intensity": 10})", "intensity", 33.3, R"({"intensity":33})"},
        {R"({})", "opacity", 0.456, R"({"opacity":0.46})"},
        {R"({"__graphic": {"typography": {"fontSize": 30}}})", "text.size", 900,
         R"({"__graphic":{"typography":{"fontSize":600}}})"},
        {R"({"mask": {"shape": "circle", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "rotation": 0, "feather": 0}})", "mask.w",
         7, R"({"mask":{"shape":"circle","x":0.0,"y":0.0,"w":4.0,"h":0.5,"rotation":0.0,"feather":0.0}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.name << "=" << c.value);
        json::Object item = jo(c.item);
        write_static(item, c.name, c.value);
        EXPECT_EQ(text_of(item), c.want);
    }
}

TEST(SetKey, ReplacesNearKeysAddsNewOnesAndKeepsTheLimit) {
    Keys k = keys_at({1, 2});
    // 1.01 is close enough to the key at 1 to mean that key: it takes the new value but keeps its
    // time.
    auto near = set_key(k, "x", Trim::No, 1.01, 1.5, 10);
    ASSERT_TRUE(near);
    EXPECT_EQ(times_of(*near), (std::vector<double>{1, 2}));
    EXPECT_EQ((*near)[0].value, 1.5);
    // Times are rounded to six decimals, and the opacity of 1.5 is limited to 1.
    auto added = set_key(k, "opacity", Trim::No, 1.23456789, 1.5, 10);
    ASSERT_TRUE(added);
    EXPECT_EQ(times_of(*added), (std::vector<double>{1, 1.234568, 2}));
    EXPECT_EQ((*added)[1].value, 1);

    Keys full;
    for (int i = 0; i < 50; ++i) full.push_back(Key{std::nullopt, i * 0.1, 0, 1});
    EXPECT_FALSE(set_key(full, "x", Trim::No, 7.77, 1, 10));
    // All fifty keys lie before the end at 10, so trimming finds nothing to drop and the new key
    // is still refused.
    EXPECT_FALSE(set_key(full, "x", Trim::Yes, 7.77, 1, 10));

    Keys far;
    for (int i = 0; i < 47; ++i) far.push_back(Key{std::nullopt, i * 0.1, 0, 1});
    for (double t : {11.0, 12.0, 13.0}) far.push_back(Key{std::nullopt, t, 0, 1});
    EXPECT_FALSE(set_key(far, "x", Trim::No, 7.77, 1, 10));
    auto trimmed = set_key(far, "x", Trim::Yes, 7.77, 1, 10);
    ASSERT_TRUE(trimmed);
    // Of the keys past the end, 12 and 13 go but 11 stays, since the value up to 10 still runs
    // towards it: 47 + 1 + the new key = 49.
    EXPECT_EQ(trimmed->size(), 49u);
    EXPECT_EQ(trimmed->back().time, 11);
}

TEST(Respan, SpansFollowTheirEndKeys) {
    Keys base = keys_at({0, 1, 2});
    // This span runs from the key at 0 over the one at 1 and ends at 2. A key inserted at 1.5
    // falls under it and makes it 3; removing the inner key or the end key leaves 1.
    base[0].span = 2;
    auto inserted = set_key(base, "x", Trim::No, 1.5, 3, 10);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(spans_of(*inserted), (std::vector<int>{3, 1, 1, 1}));
    EXPECT_EQ(spans_of(remove_key_at(base, 1)), (std::vector<int>{1, 1}));
    EXPECT_EQ(spans_of(remove_key_at(base, 2)), (std::vector<int>{1, 1}));

    json::Object item;
    with_prop_keys(item, "x", base, std::nullopt);
    // Moving the end key from 2 to 3 keeps it in third place, so the span still reaches it.
    json::Object moved = move_key_of(item, "x", 2, 3);
    EXPECT_EQ(spans_of(keys_of(moved, "x")), (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(times_of(keys_of(moved, "x")), (std::vector<double>{0, 1, 3}));
}

TEST(WriteAt, KeysOnlyChangedValues) {
    json::Object plain = jo("{}");
    EXPECT_EQ(text_of(*write_at(plain, "opacity", Trim::No, 1, 0.5, 10)), R"({"opacity":0.5})");

    json::Object keyed = jo(R"({"keys": {"opacity": [{"t": 0, "v": 0}, {"t": 2, "v": 1}]}})");
    EXPECT_EQ(*write_at(keyed, "opacity", Trim::No, 1, 0.501, 10), keyed);  // 0.5 is shown already
    // The keys give 0.5 at time 1. A value of 0.8 really differs from that, so it earns a key of
    // its own.
    auto changed = write_at(keyed, "opacity", Trim::No, 1, 0.8, 10);
    ASSERT_TRUE(changed);
    EXPECT_EQ(times_of(keys_of(*changed, "opacity")), (std::vector<double>{0, 1, 2}));
}

TEST(MoveAndDelete, KeysMoveOverOthersAndTheLastKeyBecomesStatic) {
    json::Object item = jo(R"({"keys": {"x": [{"t": 1, "v": 0.1, "e": "in"}, {"t": 2, "v": 0.2}],
                                        "opacity": [{"t": 1, "v": 0.3}]}})");
    // Moving onto an occupied time replaces the key there, and the moved key brings its value and
    // ease along.
    json::Object moved = move_key_of(item, "x", 1, 2);
    Keys k = keys_of(moved, "x");
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].value, 0.1);
    EXPECT_EQ(k[0].ease, Ease::in());

    // Moves the keys of all properties that have one at time 1; the x key at 2 stays.
    json::Object all = move_keys_at(item, 1, 1.5);
    EXPECT_EQ(times_of(keys_of(all, "x")), (std::vector<double>{1.5, 2}));
    EXPECT_EQ(times_of(keys_of(all, "opacity")), (std::vector<double>{1.5}));

    json::Object deleted = delete_key_of(item, "opacity", 1);
    EXPECT_EQ(text_of(deleted), R"({"keys":{"x":[{"t":1,"v":0.1,"e":"in"},{"t":2,"v":0.2}]},"opacity":0.3})");
    EXPECT_EQ(delete_key_of(item, "opacity", 5), item);
}

TEST(RemoveAndToggle, KeepTheShownValue) {
    auto none = [](std::string_view) { return 0.0; };
    json::Object item = jo(R"({"keys": {"opacity": [{"t": 1, "v": 0.4}, {"t": 12, "v": 1}]}})");
    // Taking out the key at 1 would leave just the one at 12, past the end at 10. That one goes
    // too, and the value shown at 1 becomes static.
    json::Object removed = remove_keys_at(item, {"opacity"}, none, 1, 10);
    EXPECT_EQ(text_of(removed), R"({"opacity":0.4})");

    json::Object two = jo(R"({"keys": {"y": [{"t": 1, "v": 0.5}, {"t": 3, "v": 0}]}})");
    // One key at this time among the named properties is enough to make the toggle remove; y loses
    // its key at 1 and x gains none.
    auto toggled = toggle_keys_at(two, {"x", "y"}, none, 1, 10);
    ASSERT_TRUE(toggled);
    EXPECT_TRUE(keys_of(*toggled, "x").empty());
    EXPECT_EQ(times_of(keys_of(*toggled, "y")), (std::vector<double>{3}));

    // With no key at 2, the toggle adds one for each named property, holding the value shown
    // there, so the picture does not change.
    auto keyed =
        toggle_keys_at(jo(R"({"transform": {"scale": 1, "x": 0.25, "y": 0, "rotation": 0}})"), {"x", "y"}, none, 2, 10);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keys_of(*keyed, "x"), (Keys{Key{std::nullopt, 2, 0.25, 1}}));
    EXPECT_EQ(keys_of(*keyed, "y"), (Keys{Key{std::nullopt, 2, 0, 1}}));
}

TEST(EaseAndSpan, EditsOfTheKeyAtATime) {
    json::Object item =
        jo(R"({"keys": {"x": [{"t": 0, "v": 0}, {"t": 1, "v": 1}, {"t": 2, "v": 2}, {"t": 3, "v": 3}]}})");
    json::Object eased = set_ease_of(item, "x", Ease::out(), 1);
    EXPECT_EQ(keys_of(eased, "x")[1].ease, Ease::out());
    EXPECT_EQ(set_ease_of(eased, "x", Ease::out(), 1), eased);
    EXPECT_EQ(keys_of(set_ease_at(item, Ease::in(), 0), "x")[0].ease, Ease::in());

    // A span cannot reach past the last key: from the first of four keys 5 becomes 3, and from the
    // third 2 becomes 1. Below, 0 is raised to 1.
    EXPECT_EQ(span_of(set_span_of(item, "x", 5, 0), "x", 0), 3);
    EXPECT_EQ(span_of(set_span_of(item, "x", 2, 2), "x", 2), 1);
    json::Object spanned = set_span_of(item, "x", 3, 0);
    EXPECT_EQ(span_of(set_span_of(spanned, "x", 0, 0), "x", 0), 1);
    // A new span from an inner key cuts the span over it short.
    json::Object cut = set_span_of(spanned, "x", 2, 1);
    // The first span of 3 now ends at the key at 1, where the new one begins.
    EXPECT_EQ(spans_of(keys_of(cut, "x")), (std::vector<int>{1, 2, 1, 1}));
}

TEST(WriteTransformAt, SeparateVerticalScaleStartsFromTheScaleKeys) {
    json::Object item = jo(R"({"keys": {"scale": [{"t": 0, "v": 1}, {"t": 2, "v": 2}]}})");
    kavro_core::looks::Transform tr;
    tr.scale = 1.5;
    tr.scale_y = 3;
    tr.x = 0.25;
    auto written = write_transform_at(item, tr, Trim::No, 1, 10);
    ASSERT_TRUE(written);
    // The scale keys at 0 and 2 are copied before the new key is added at 1, so the vertical scale
    // is unchanged at those two times.
    EXPECT_EQ(times_of(keys_of(*written, "scaleY")), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(keys_of(*written, "scaleY")[1].value, 3);
    EXPECT_EQ(kavro_core::looks::transform_of(*written)->x, 0.25);

    // Without a separate vertical scale, its keys must go too, or they would keep overriding the
    // shared scale.
    tr.scale_y.reset();
    auto dropped = write_transform_at(*written, tr, Trim::No, 1, 10);
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(keys_of(*dropped, "scaleY").empty());
}

}  // namespace
}  // namespace kavro_render::keys
