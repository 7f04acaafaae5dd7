// Signed in, the outside tools see the library's songs and sounds as the Audio tab does: the rows of the library's
// index, each kept only once its file is on this computer. Adding one that is not here yet downloads it as the
// tab's "+" does; a download the server refuses, or one that stops coming, is answered as soon as the editor says
// so, with its own sentence.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/library_server.h"
#include "support/account_of.h"
#include "support/drive.h"
#include "support/editor_gui.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

namespace fs = std::filesystem;
namespace bj = boost::json;
using kavro_editor::mcp::Reply;
using kavro_net::testing::LibraryServer;
using kavro_net::testing::ServedItem;

class McpLibrarySounds : public support::EditorGui {
  protected:
    McpLibrarySounds() : EditorGui("kavro-mcp-library-sounds") {}

    // A sound of `seconds` made by the ffmpeg tool, as the server serves its payload.
    std::string sound(std::string_view name, double seconds) {
        const fs::path made = support::ffmpeg(
            data, name,
            {"-f", "lavfi", "-i", fmt::format("sine=frequency=330:sample_rate=48000:duration={}", seconds), "-c:a",
             "pcm_s16le"});
        std::ifstream in(made, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The server's library: two songs and a sound effect, none of them on this computer.
    void serve(LibraryServer& library) {
        const std::string song = sound("song.wav", 2);
        const std::string hit = sound("hit.wav", 0.3);
        put(library, 61, "music", "Served tide", "ambient", song);
        put(library, 62, "music", "Far song", "lofi", song);
        put(library, 63, "sound", "Served whoosh", "whoosh", hit);
    }

    // Signs the editor in to `server` through `client` and waits for the library's index of `rows` rows.
    void sign_in(const std::shared_ptr<kavro_net::account::Account>& client, std::size_t rows) {
        ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));
        ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", ""})));
        app->use_account(client, true);
        auto& hub = app->network().library;
        ASSERT_TRUE(frames_until([&] { return hub.index() && hub.index()->rows().size() == rows; }))
            << "the index came";
    }

  private:
    static void put(LibraryServer& library, std::uint64_t n, const std::string& kind, const std::string& name,
                    const std::string& group, const std::string& payload) {
        const std::string id = LibraryServer::id_of(n);
        auto listing = *kavro_core::json::parse(LibraryServer::listing(id, kind, 1, payload));
        auto& o = listing.as_object();
        o["name"] = name;
        o["group"] = group;
        o["appId"] = fmt::format("{}:served-{}", kind, n);
        o["engine"] = "data";
        o["file"].as_object()["type"] = "audio/wav";
        o["meta"] = kavro_core::json::Object{{"author", "Stand-in"}, {"duration", 2}};
        library.put(id, ServedItem{kavro_core::json::to_text(listing), R"({"type":"audio/wav"})", payload});
    }
};

// The names and kept marks `list_library` gives for a kind.
std::vector<std::pair<std::string, bool>> listed(const bj::value& answer) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& item : answer.at("items").as_array()) {
        out.emplace_back(std::string(item.at("name").as_string()), item.at("kept").as_bool());
    }
    return out;
}

TEST_F(McpLibrarySounds, TheIndexsRowsAreListedAndOneNotHereIsDownloadedWhenAdded) {
    kavro_net_test::MakerServer server;
    server.add_user("ada@example.com", "correct horse", "Ada");
    LibraryServer library(server.server());
    ASSERT_NO_FATAL_FAILURE(serve(library));
    ASSERT_NO_FATAL_FAILURE(sign_in(support::account_of(server), 3));

    struct Listed {
        const char* kind;
        std::vector<std::pair<std::string, bool>> items;
    };
    const Listed before[] = {
        {"music", {{"Served tide", false}, {"Far song", false}}},
        {"sound", {{"Served whoosh", false}}},
    };
    for (const auto& c : before) {
        SCOPED_TRACE(c.kind);
        const Reply r = mcp_call("list_library", fmt::format(R"({{"kind":"{}"}})", c.kind));
        ASSERT_FALSE(r.error) << reply_text(r);
        const auto answer = *kavro_core::json::parse(reply_text(r));
        EXPECT_EQ(answer.at("of"), bj::value(c.items.size()));
        EXPECT_EQ(listed(answer), c.items);
    }

    struct Added {
        const char* args;
        const char* title;
        const char* as;
    };
    const Added adds[] = {
        {R"({"name":"Served tide","at":1})", "Served tide", "music clip"},
        {R"({"name":"Served whoosh","kind":"sound","at":0})", "Served whoosh", "sound"},
    };
    for (const auto& c : adds) {
        SCOPED_TRACE(c.args);
        const std::size_t steps_before = steps();
        const std::size_t clips = state->doc.music.size();
        const Reply r = mcp_call("add_music", c.args);
        ASSERT_FALSE(r.error) << reply_text(r);
        ASSERT_EQ(state->doc.music.size(), clips + 1);
        const auto& clip = state->doc.music.back();
        EXPECT_EQ(clip.track.title, c.title);
        EXPECT_TRUE(fs::is_regular_file(state->doc.folder / clip.track.url)) << "copied into the project";
        EXPECT_TRUE(reply_text(r).starts_with(fmt::format("Added \u201c{}\u201d as {} {} (", c.title, c.as, clip.id)))
            << reply_text(r);
        EXPECT_EQ(steps(), steps_before + 1) << "one undo step";
    }
    // Kept now, and still listed in the index's order.
    const auto music = *kavro_core::json::parse(reply_text(mcp_call("list_library", R"({"kind":"music"})")));
    EXPECT_EQ(listed(music), (std::vector<std::pair<std::string, bool>>{{"Served tide", true}, {"Far song", false}}));

    // Its kept file removed by hand while the editor runs: not kept, and added again by downloading it again.
    const auto kept = app->network().library.live()->current();
    ASSERT_TRUE(kept);
    const auto item = kept->get("music", "music:served-61");
    ASSERT_TRUE(item && item->file);
    ASSERT_TRUE(fs::remove(*item->file));
    const auto gone = *kavro_core::json::parse(reply_text(mcp_call("list_library", R"({"kind":"music"})")));
    EXPECT_EQ(listed(gone), (std::vector<std::pair<std::string, bool>>{{"Served tide", false}, {"Far song", false}}));
    const std::size_t clips = state->doc.music.size();
    const Reply again = mcp_call("add_music", R"({"name":"Served tide","at":0})");
    ASSERT_FALSE(again.error) << reply_text(again);
    EXPECT_TRUE(reply_text(again).starts_with("Added \u201cServed tide\u201d as music clip ")) << reply_text(again);
    EXPECT_EQ(state->doc.music.size(), clips + 1);
    EXPECT_TRUE(fs::is_regular_file(state->doc.folder / state->doc.music.back().track.url));
    for (const auto& t : app->toasts()) EXPECT_EQ(t.text.find("os error"), std::string::npos) << t.text;
    app.reset();
}

// A refused download, and one the server takes and then never sends, are each answered with their own sentence as
// soon as the editor says it, and add nothing. The time a download may stall is the transport's own time-out, which
// this test makes short for the item requests alone.
TEST_F(McpLibrarySounds, ARefusedOrStalledDownloadIsAnsweredWithItsOwnSentenceAtOnce) {
    kavro_net_test::MakerServer server;
    server.add_user("ada@example.com", "correct horse", "Ada");
    LibraryServer library(server.server());
    ASSERT_NO_FATAL_FAILURE(serve(library));
    ASSERT_NO_FATAL_FAILURE(sign_in(support::account_of(server, support::short_item_waits()), 3));
    auto& hub = app->network().library;

    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* args;
        std::string sentence;
    };
    const Case cases[] = {
        {"refused",
         [&] {
             library.queue("/v1/library/items",
                           kavro_net_test::error_answer(403, "forbidden", "This item isn't available."));
         },
         R"({"name":"Far song"})", "\u201cFar song\u201d couldn\u2019t be downloaded. Try again in a moment."},
        {"stalled", [&] { library.hold(true); }, R"({"name":"Served tide"})",
         "The download of \u201cServed tide\u201d stopped coming in. Try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::string saved = kavro_core::json::to_text(state->doc.data());
        const std::size_t before = steps();
        const auto asked = std::chrono::steady_clock::now();
        const Reply r = mcp_call("add_music", c.args);
        const auto waited = std::chrono::steady_clock::now() - asked;
        EXPECT_TRUE(r.error);
        EXPECT_EQ(reply_text(r), c.sentence);
        EXPECT_LT(waited, std::chrono::seconds(30)) << "answered when the editor said it, not at a limit";
        EXPECT_TRUE(hub.online()) << "the server answered: nothing says this computer is offline";
        EXPECT_EQ(kavro_core::json::to_text(state->doc.data()), saved);
        EXPECT_EQ(steps(), before);
    }
    library.hold(false);
    // The application's open connections end before the servers do.
    app.reset();
}

}  // namespace
