// Feedback reports: the body with its checks, the screen and computer facts, and a report with a screenshot sent
// through the signed-in user's authorised call to the loopback maker's server.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "kavro_core/json.h"
#include "kavro_net/account.h"
#include "kavro_net/feedback.h"
#include "support/account_fixture.h"

using namespace kavro_net::feedback;
using kavro_net::account::err;
using kavro_net_test::AccountRig;
using kavro_net_test::parsed;

namespace {

// The length is given because the bytes hold zeros: built from the literal alone, the string would
// end after its first 8 bytes.
const std::string PNG("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const std::string JPEG("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);

// Undoes base64 so a sent picture can be compared byte for byte. The decoder turns 4 characters
// into 3 bytes, padding included: the 16-byte PNG travels as 24 characters, decodes to 18 bytes
// and loses 2 for its two equals signs.
std::string unbase64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(n));
    // The decoder counts the padding as zero bytes.
    const auto pads =
        static_cast<std::size_t>(std::count(text.end() - std::min<std::size_t>(2, text.size()), text.end(), '='));
    out.resize(out.size() - pads);
    return out;
}

}  // namespace

TEST(Feedback, BodyChecksTheNoteAndThePictures) {
    const auto note_error = err("invalid_argument", "Write your note first (up to 2,000 characters).");
    const auto picture_error = err("invalid_argument", "The screenshots could not be read.");
    std::string four_byte_note;
    // Adds an ASCII letter and a four-byte emoji per turn, so the note ends at 2,000 characters in
    // 5,000 bytes. It passes only if the limit counts characters, not bytes.
    for (int i = 0; i < 1000; ++i) four_byte_note += "a\xF0\x9F\x98\x80";
    struct Case {
        const char* name;
        std::string message;
        std::vector<std::string> pictures;
        std::optional<kavro_net::account::AccountError> error;
    };
    // Limits are met from both sides: 2,000 and 2,001 characters, four and five pictures. The
    // blank note includes U+3000, a space outside ASCII, and the last picture is 16 bytes over
    // MAX_SCREENSHOT_BYTES because the PNG header comes on top.
    const Case cases[] = {
        {"2,000 characters, some of four bytes", four_byte_note, {}, std::nullopt},
        {"2,001 characters", four_byte_note + "b", {}, note_error},
        {"only white space", " \n\t\u3000 ", {}, note_error},
        {"four pictures", "hi", {PNG, JPEG, PNG, JPEG}, std::nullopt},
        {"five pictures", "hi", {PNG, JPEG, PNG, JPEG, PNG}, picture_error},
        {"a GIF", "hi", {"GIF89a..."}, picture_error},
        {"three bytes", "hi", {"\xFF\xD8\xFF"}, picture_error},
        {"over 1.5 MiB", "hi", {PNG + std::string(MAX_SCREENSHOT_BYTES, 'x')}, picture_error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = body_of(FeedbackNote{c.message, "1.0.0", c.pictures, parsed(R"({"page":"/"})")});
        if (c.error) {
            EXPECT_EQ(body, tl::make_unexpected(*c.error));
        } else {
            ASSERT_TRUE(body);
        }
    }
    // White space around the note is trimmed, and the context keeps its keys in the order given, b
    // before a.
    const auto body = body_of(FeedbackNote{"  It froze.\n", "1.0.0", {PNG}, parsed(R"({"b":1,"a":2})")});
    ASSERT_TRUE(body);
    EXPECT_EQ(kavro_core::json::to_text(*body),
              R"({"message":"It froze.","app":"editor","version":"1.0.0","context":{"b":1,"a":2},)"
              R"("screenshots":["iVBORw0KGgoAAAANSUhEUg=="]})");
    // Without pictures the screenshots key is left out, while a null context is still written.
    EXPECT_EQ(kavro_core::json::to_text(*body_of(FeedbackNote{"x", "2", {}, Value(nullptr)})),
              R"({"message":"x","app":"editor","version":"2","context":null})");
    // The assistant edition's notes say so.
    EXPECT_EQ(kavro_core::json::to_text(*body_of(FeedbackNote{"x", "2", {}, Value(nullptr), "ai"})),
              R"({"message":"x","app":"ai","version":"2","context":null})");
}

TEST(Feedback, ScreenFactsPassTheirChecks) {
    struct Case {
        const char* name;
        PageContext page;
        std::string expected;
    };
    // Window sizes are rounded, 1280.4 to 1280 and 800.5 to 801, and the scale keeps two decimals,
    // 1.234 to 1.23. A fact that fails its check is left out; a width and height stand or fall
    // together, so 30000 by 900 drops the whole window.
    const Case cases[] = {
        {"everything",
         {"/editor/timeline", "en-US", "dark", 1280.4, 800.5, 1512, 982, 2, true},
         R"({"page":"/editor/timeline","language":"en-US","theme":"dark","window":{"width":1280,"height":801},)"
         R"("screen":{"width":1512,"height":982,"scale":2.0},"channel":"beta"})"},
        {"a lone slash and a lower-case region",
         {"/", "zh-hans", "light", 0, 0, 1, 1, 1.234, false},
         R"({"page":"/","language":"zh-hans","theme":"light","screen":{"width":1,"height":1,"scale":1.23}})"},
        {"each fact out of its bounds", {"/a b", "EN", "Dark", 30000, 900, 1512, 982, 9, false}, "{}"},
        {"more out of bounds", {"home", "en_US", "", 1, 20001, NAN, 900, 2, false}, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kavro_core::json::to_text(context_of(c.page)), c.expected);
    }
}

TEST(Feedback, ComputerFacts) {
    struct Case {
        std::string host, cpu;
        std::uint64_t memory;
        std::string expected;
    };
    // Memory is written in GiB with one decimal: 268435456 bytes are a quarter and give 0.3. The
    // 100000000 bytes would round to 0.1 but are left out. The .local ending goes in upper or
    // lower case, and a long name is cut to 100 characters.
    const Case cases[] = {
        {"studio.LOCAL\n", " Apple M2\x01 ", 17179869184, R"({"computer":"studio","cpu":"Apple M2","memory":16.0})"},
        {".local", "", 268435456, R"({"memory":0.3})"},
        {"", "", 100000000, "{}"},
        {std::string(150, 'h'), "x\xC2\x85y", 0, R"({"computer":")" + std::string(100, 'h') + R"(","cpu":"xy"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(kavro_core::json::to_text(computer_facts_of(c.host, c.cpu, c.memory)), c.expected);
    }
    // Control characters go, also two-byte ones such as U+009F, but the no-break space U+00A0
    // stays. The literals are split so that the c is not read as another digit of the hex escape.
    EXPECT_EQ(plain("a\tb\x7F\xC2\x9F\xC2\xA0"
                    "c"),
              "ab\xC2\xA0"
              "c");
    // This computer's own facts: a name is always there, and the memory is a plausible size.
    const auto facts = computer_facts();
    ASSERT_TRUE(facts.is_object());
    EXPECT_TRUE(facts.get_object().contains("computer"));
    ASSERT_TRUE(facts.get_object().contains("memory"));
    EXPECT_GT(facts.at("memory").as_double(), 0.2);
    EXPECT_EQ(command("/nonexistent/program", {}), "");
    // The arguments reach the program without a shell, so $HOME stays as written. The ends of the
    // output are trimmed, while the two spaces inside remain: one from the argument, one from
    // echo.
    EXPECT_EQ(command("/bin/echo", {"  two words ", "$HOME"}), "two words  $HOME");
}

TEST(Feedback, SentWithItsScreenshotThroughTheAuthorisedCall) {
    AccountRig rig;
    rig.server.add_user("ada@example.com", "pw", "Ada");
    // Refused notes send nothing, not even a token request.
    EXPECT_EQ(send(rig.account, FeedbackNote{" ", "1.0.0", {}, Value(nullptr)}).error().code, "invalid_argument");
    EXPECT_EQ(rig.server.server().total_hits(), 0u);
    // Signed out: the authorised call says so.
    EXPECT_EQ(send(rig.account, FeedbackNote{"hi", "1.0.0", {}, Value(nullptr)}).error().code, "unauthorized");

    ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
    // With its access token expired, the first call is turned away, so the report has to be sent
    // again with a renewed one.
    rig.server.expire_access_tokens();
    const auto context = context_of(PageContext{"/home", "en", "dark", 1000, 700, 1920, 1080, 1, false});
    const auto sent = send(rig.account, FeedbackNote{"The export stalls.", "1.0.0", {PNG, JPEG}, context});
    ASSERT_TRUE(sent) << sent.error().message;
    const auto asked = rig.server.asked("/v1/feedback");
    // The refused attempt and its repeat; the second must carry the token the rig holds now.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back().header("authorization"), "Bearer " + rig.kept()->access_token);
    const auto body = parsed(asked.back().body);
    EXPECT_EQ(body.at("context"), context);
    const auto& pictures = body.at("screenshots").as_array();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(unbase64(std::string(pictures[0].as_string())), PNG);
    EXPECT_EQ(unbase64(std::string(pictures[1].as_string())), JPEG);
}
