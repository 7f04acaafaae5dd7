// The Kavro library shelf's files: a footage hit of the loopback maker's server becomes a library visual whose
// file is fetched with the signed-in account and kept once; an address elsewhere and a file the server does not
// have are refused with one sentence and leave nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/stock.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/library_search.h"
#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "kavro_net/media.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

namespace fs = std::filesystem;
namespace search = kavro_editor::editor::library_search;
namespace json = kavro_core::json;

TEST(KavroLibraryFiles, AHitsFileIsFetchedWithTheAccountAndKeptOnce) {
    kavro_net_test::MakerServer server;
    server.add_user("ada@example.com", "correct horse", "Ada");
    // The account, the visual and the fetch all take server.base(), so the first visual's address
    // belongs to the server the account signs in to.
    auto client = std::make_shared<kavro_net::account::Account>(kavro_net::account::AccountOptions{
        .base = server.base(),
        .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
        .store = std::make_shared<kavro_net_test::CountingStore>(),
    });
    ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));

    const auto hits = kavro_net::media::footage_search(*client, "forest", 20);
    ASSERT_TRUE(hits) << hits.error().message;
    // front() on an empty list is undefined, so the test has to stop here when the search finds
    // nothing.
    ASSERT_FALSE(hits->empty());
    const auto visual = kavro_core::stock::footage_visual(hits->front(), "forest", server.base());
    ASSERT_TRUE(visual);

    kavro_test::TempDir dir;
    // The test only names this folder; making it is left to fetch_footage.
    const fs::path folder = dir / "stock";
    const auto kept = search::fetch_footage(*client, server.base(), *visual, folder);
    // The answer is a variant holding either the kept file's path or the sentence to show. A null
    // pointer here means the sentence came back, and the assertion below prints it.
    const auto* file = std::get_if<fs::path>(&kept);
    ASSERT_NE(file, nullptr) << std::get<std::string>(kept);
    EXPECT_EQ(file->parent_path(), folder);
    EXPECT_EQ(file->filename().string(), visual->id + ".png");
    // A PNG file starts with one non-text byte, so the letters are at offsets 1 to 3.
    EXPECT_EQ(kavro_test::slurp(*file).substr(1, 3), "PNG");
    // The visual's id is the server's own id behind "library-", so "library-abc" is served at
    // /v1/footage/abc/file.
    const std::string route = "/v1/footage/" + visual->id.substr(std::string("library-").size()) + "/file";
    EXPECT_EQ(server.count(route), 1U);
    // The same path would also come back from a second download, so it is the unchanged request
    // count below that proves the file was reused.
    EXPECT_EQ(std::get<fs::path>(search::fetch_footage(*client, server.base(), *visual, folder)), *file);
    EXPECT_EQ(server.count(route), 1U) << "a kept file is not fetched again";

    // A file address of another server is never sent the account's token.
    const auto elsewhere = kavro_core::stock::footage_visual(hits->front(), "forest", "http://127.0.0.2:9");
    // A visual can be built for a foreign address, so the refusal comes from fetch_footage
    // comparing it with the base it is given.
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(std::get<std::string>(search::fetch_footage(*client, server.base(), *elsewhere, dir / "other")),
              "This picture can\u2019t be downloaded from where it is.");
    // A file the server does not have.
    const auto missing = kavro_core::stock::footage_visual(
        json::parse(R"({"id":"00000000-0000-4000-8000-000000000000","mime":"image/png","kind":"photo"})").value(),
        "forest", server.base());
    ASSERT_TRUE(missing);
    // The base is the server's own this time, so the address passes and the download itself fails,
    // which has a different sentence.
    EXPECT_EQ(std::get<std::string>(search::fetch_footage(*client, server.base(), *missing, dir / "other")),
              "This picture couldn\u2019t be downloaded. Try again in a moment.");
    EXPECT_FALSE(fs::exists(dir / "other" / (missing->id + ".png")));
}

TEST(KavroLibraryTiles, ACaptionIsCutInTheMiddleOnCharacterBoundaries) {
    // A long label keeps 11 characters, an ellipsis and the last 10, which makes 22. The 28
    // characters of the second label lose the 7 in the middle, and the 23 waves, just one over the
    // limit, lose 2.
    const struct {
        std::string label;
        std::string caption;
    } cases[] = {
        {"Short title", "Short title"},
        {"\u00c9t\u00e9 \u00e0 la plage, \u00e9t\u00e9 \u00e0 la mer",
         "\u00c9t\u00e9 \u00e0 la pl\u2026\u00e9 \u00e0 la mer"},
        {"\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A"
         "\U0001F30A"
         "\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A"
         "\U0001F30A"
         "\U0001F30A",
         "\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A"
         "\U0001F30A"
         "\u2026\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A"},
        {"Surf \u00b7 From Kavro \U0001F3C4 caf\u00e9 cr\u00e8me", "Surf \u00b7 From\u2026caf\u00e9 cr\u00e8me"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string caption = search::tile_caption(c.label);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(kavro_core::utf8::lossy(caption), caption) << "well-formed UTF-8";
        // The limit counts characters, not bytes: the waves' caption is 21 times 4 bytes plus 3
        // for the ellipsis, 87 bytes in all.
        EXPECT_LE(kavro_core::utf8::count(caption), 22U);
    }
}

}  // namespace
