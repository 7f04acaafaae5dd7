// The recording choices kept between runs: their defaults, what a stored object reads as, and how it is written.
#include <gtest/gtest.h>

#include <string>

#include "kavro_core/json.h"
#include "kavro_editor/editor/record_prefs.h"

namespace record_prefs_test {
namespace {

namespace json = kavro_core::json;
namespace record = kavro_editor::editor::record;

// Reads a text the caller expects to be valid. A refused read is recorded as a test failure
// together with the reader's message, and a default record comes back so the caller's comparison
// still runs. The checks are EXPECT because GoogleTest's ASSERT macros can't be used in a function
// that returns a value.
record::RecordPrefs read_text(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    auto r = record::read(*v);
    EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error().message);
    return r ? *r : record::RecordPrefs{};
}

}  // namespace

// The defaults are pinned as literals first and only then compared with what the reader gives.
// Comparing the two alone would still pass if a default changed in both.
TEST(RecordPrefs, DefaultsFillWhatIsMissing) {
    const record::RecordPrefs d;
    EXPECT_EQ(d.mic, std::nullopt);
    EXPECT_TRUE(d.mute && d.echo && d.enhance);
    EXPECT_FALSE(d.prompter);
    EXPECT_EQ(d.prompter_speed, 1u);
    EXPECT_EQ(d.screen.fps, 60u);
    EXPECT_TRUE(d.screen.mic && d.screen.system_sound && d.screen.auto_zoom && d.screen.draw_pointer);
    EXPECT_FALSE(d.screen.keys);
    EXPECT_EQ(d.screen.camera, std::nullopt);
    EXPECT_EQ(d.screen.bubble.shape, "circle");
    EXPECT_TRUE(d.screen.bubble.mirror);
    EXPECT_EQ(d.screen.bubble.size, 200.0f);
    EXPECT_EQ(d.screen.bubble.pos, std::nullopt);

    // One missing level at a time: no keys, an empty screen, an empty bubble. A nested object that
    // is present but empty has to fill its own fields just as an absent one does.
    EXPECT_EQ(read_text("{}"), d);
    EXPECT_EQ(read_text(R"({"screen":{}})"), d);
    EXPECT_EQ(read_text(R"({"screen":{"bubble":{}}})"), d);
    // Keys the record doesn't have are skipped, whatever they hold.
    EXPECT_EQ(read_text(R"({"colour":[1,2],"bubbleShape":"square","screen":{"x":{"y":1},"bubble":{"z":null}}})"), d);

    record::RecordPrefs mute_off = d;
    mute_off.mute = false;
    EXPECT_EQ(read_text(R"({"mute":false})"), mute_off) << "one key leaves the others at their defaults";
}

// Every value in this text differs from its default (speed 7 against 1, fps 30 against 60, keys
// true against false), so a key the reader overlooked would come back as its default and break the
// text comparison below.
TEST(RecordPrefs, EveryKeyReadsAndIsWrittenBackInItsOrder) {
    const auto r = read_text(R"({"mic":"USB mic","mute":false,"echo":false,"enhance":false,"prompter":true,
        "prompterText":"Hello","prompterSpeed":7,"screen":{"fps":30,"mic":false,"systemSound":false,
        "camera":"/dev/video2","autoZoom":false,"bubble":{"shape":"rounded","mirror":false,"size":260.5,
        "pos":[1952,840.25]},"drawPointer":false,"keys":true}})");
    EXPECT_EQ(r.mic, std::optional<std::string>("USB mic"));
    EXPECT_EQ(r.prompter_speed, 7u) << "kept as it is; the prompter treats it as fast";
    EXPECT_EQ(r.screen.camera, std::optional<std::string>("/dev/video2"));
    // 840.25 and 260.5 are sums of powers of two, which a float holds exactly, so exact comparison
    // works here and the written text shows the same digits.
    EXPECT_EQ(r.screen.bubble.pos, (std::pair<float, float>{1952, 840.25f}));
    EXPECT_EQ(r.screen.bubble.size, 260.5f);
    EXPECT_TRUE(r.screen.keys);
    // Compared as text, not as a parsed object, because the order of the keys is part of what is
    // checked; reading it back would not notice two keys changing places.
    EXPECT_EQ(json::to_text(record::write(r)),
              R"({"mic":"USB mic","mute":false,"echo":false,"enhance":false,"prompter":true,"prompterText":"Hello",)"
              R"("prompterSpeed":7,"screen":{"fps":30,"mic":false,"systemSound":false,"camera":"/dev/video2",)"
              R"("autoZoom":false,"bubble":{"shape":"rounded","mirror":false,"size":260.5,"pos":[1952,840.25]},)"
              R"("drawPointer":false,"keys":true}})");
    EXPECT_EQ(read_text(json::to_text(record::write(r))), r) << "what is written reads back the same";
    // Unset texts and an unplaced bubble are written as null, not left out.
    EXPECT_EQ(json::to_text(record::write(read_text(R"({"mute":false})"))),
              R"({"mic":null,"mute":false,"echo":true,"enhance":true,"prompter":false,"prompterText":"",)"
              R"("prompterSpeed":1,"screen":{"fps":60,"mic":true,"systemSound":true,"camera":null,"autoZoom":true,)"
              R"("bubble":{"shape":"circle","mirror":true,"size":200,"pos":null},"drawPointer":true,"keys":false}})");
    // Null stands for unset in the three optional values: microphone, camera and bubble position.
    // The writer puts null there, so the reader has to take it. A plain text such as prompterText
    // has no unset state, and null is an error for it in the next test.
    EXPECT_EQ(read_text(R"({"mic":null,"screen":{"camera":null,"bubble":{"pos":null}}})"), record::RecordPrefs{});
}

// Each text is well-formed JSON, so the refusal has to come from the reader and not from the
// parser. The error must contain the innermost key: a bad position inside the bubble inside the
// screen is reported as pos.
TEST(RecordPrefs, AValueOfTheWrongTypeIsAnErrorNamingItsKey) {
    struct Case {
        const char* text;
        const char* names;
    };
    // The number cases probe the edges of an unsigned whole number: -1 is below it, 1.5 is between
    // two, and 4294967296 is 2^32, one more than 32 bits hold. A position needs exactly two
    // numbers, so one entry is too few and a text as the second is refused.
    for (const Case c : {
             Case{R"([])", "record"},
             Case{R"({"prompterSpeed":-1})", "prompterSpeed"},
             Case{R"({"prompterSpeed":1.5})", "prompterSpeed"},
             Case{R"({"mute":"yes"})", "mute"},
             Case{R"({"mic":3})", "mic"},
             Case{R"({"prompterText":null})", "prompterText"},
             Case{R"({"screen":[]})", "screen"},
             Case{R"({"screen":{"fps":1.5}})", "fps"},
             Case{R"({"screen":{"fps":4294967296}})", "fps"},
             Case{R"({"screen":{"camera":false}})", "camera"},
             Case{R"({"screen":{"bubble":{"pos":[1]}}})", "pos"},
             Case{R"({"screen":{"bubble":{"pos":[1,"2"]}}})", "pos"},
             Case{R"({"screen":{"bubble":{"size":"big"}}})", "size"},
             Case{R"({"screen":{"bubble":{"shape":1}}})", "shape"},
         }) {
        const auto v = json::parse(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        const auto r = record::read(*v);
        // This has to end the test on failure, since the next line asks for the error, which
        // exists only when the read was refused.
        ASSERT_FALSE(r.has_value()) << c.text;
        EXPECT_NE(r.error().message.find(c.names), std::string::npos) << c.text << ": " << r.error().message;
    }
}

}  // namespace record_prefs_test
