/*
 * Pins the wire behaviour of the MCP server without a socket: JSON-RPC lines go straight into the
 * protocol handler and what comes back is compared with the wanted JSON. Tables of cases cover
 * which lines get a result, an error or silence, how initialize settles the revision and the
 * caller's display name, and how such names are tidied. Further tests hold the tool table to one
 * shape and order and check how replies encode pictures, texts and objects. The handler tests
 * start no UI side, so a call that was really queued would find nobody here to answer it.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "kavro_editor/mcp/protocol.h"
#include "kavro_editor/mcp/tools.h"
#include "mcp_fixture.h"

namespace protocol = kavro_editor::mcp::protocol;
namespace tools = kavro_editor::mcp::tools;
using kavro_editor::mcp::Shared;
namespace bj = boost::json;
using mcp_test::bj::value;

namespace {

// Gives the handler a fresh, empty application name and drops whatever it writes there, for cases
// where only the answer matters.
std::optional<value> handle(std::string_view line, Shared& shared) {
    std::string app;
    return protocol::handle(line, app, shared);
}

// Expected answers are compared as JSON values, so spacing and the order of an object's keys don't
// count. The result is dereferenced unchecked: pass only text that parses.
value parsed(std::string_view text) { return *kavro_core::json::parse(text); }

}  // namespace

TEST(McpProtocol, AnswersEachKindOfMessage) {
    Shared shared;  // AI connections off: nothing may be queued
    // The brackets balance, so this is well-formed JSON and only its depth can make the parser
    // refuse it.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const std::string INVALID = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})";
    const std::string NO_BATCH =
        R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: this server takes batches only )"
        R"(under protocol 2025-03-26; send one message a line"}})";
    struct Case {
        const char* name;
        std::string line;
        std::optional<std::string> want;  // none: no response
    };
    // In the long-name case the name is 506 characters once decoded: "get", U+202E, CR, LF and 500
    // x. The answer keeps the first 54 (those six and 48 x) and the last 26, 80 in all, around an
    // ellipsis. The kept control characters come back as visible escapes. In the raw string a
    // double backslash stands for such visible text, while the single one before u2026 is a JSON
    // escape for the ellipsis itself.
    const std::vector<Case> cases = {
        {"ping keeps a number id", R"({"jsonrpc":"2.0","id":7,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":7,"result":{}})"},
        {"ping keeps a text id", R"({"jsonrpc":"2.0","id":"a","method":"ping"})",
         R"({"jsonrpc":"2.0","id":"a","result":{}})"},
        {"a notification gets nothing", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
        {"a null id is an invalid request, even for ping", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", INVALID},
        {"a null id of a tool call", R"({"jsonrpc":"2.0","id":null,"method":"tools/call","params":{"name":"undo"}})",
         INVALID},
        {"a batch before any revision is agreed says batches need one", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
         NO_BATCH},
        {"an array", "[1,2,3]", NO_BATCH},
        {"a number", "42", INVALID},
        {"a text", R"("ping")", INVALID},
        {"an object without a method", R"({"jsonrpc":"2.0","id":9})",
         R"({"jsonrpc":"2.0","id":9,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {"an id that is an object", R"({"jsonrpc":"2.0","id":{},"method":"ping"})", INVALID},
        {"an answer to a request is left alone", R"({"jsonrpc":"2.0","id":9,"result":{}})", std::nullopt},
        {"not JSON", "{\"id\":1,", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"nesting too deep", deep, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"unknown method", R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})",
         R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found: resources/list"}})"},
        {"a method that is not a text", R"({"jsonrpc":"2.0","id":2,"method":5})",
         R"({"jsonrpc":"2.0","id":2,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {"unknown tool, even while off", mcp_test::call_line(3, "Get_State"),
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Unknown tool: Get_State"}})"},
        {"an unknown tool's name comes back short and escaped",
         mcp_test::call_line(6, "get\\u202e\\r\\n" + std::string(500, 'x')),
         fmt::format(
             R"({{"jsonrpc":"2.0","id":6,"error":{{"code":-32602,"message":"Unknown tool: get\\u202E\\r\\n{}\u2026{}"}}}})",
             std::string(48, 'x'), std::string(26, 'x'))},
        {"params of the wrong shape name no tool", R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":[1]})",
         R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Unknown tool: "}})"},
        // A number too large to hold is still JSON: the line is answered under its id, as any other, and the
        // value is refused where it stands. Before, "Parse error" with id null.
        {"a number too large to hold in a call",
         R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"set_playhead","arguments":{"seconds":1e309}}})",
         fmt::format(
             R"({{"jsonrpc":"2.0","id":8,"result":{{"content":[{{"type":"text","text":"{}"}}],"isError":true}}}})",
             protocol::OFF)},
        {"a number too large to hold alone", "-1e309", INVALID},
        {"a tool while AI connections are off", mcp_test::call_line(5, "get_state"),
         fmt::format(
             R"({{"jsonrpc":"2.0","id":5,"result":{{"content":[{{"type":"text","text":"{}"}}],"isError":true}}}})",
             protocol::OFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = handle(c.line, shared);
        // No answer at all is the wanted outcome here, which is not the same as a JSON null. The
        // text is built only if an answer came, since there is nothing to dereference otherwise.
        if (!c.want) {
            EXPECT_FALSE(got) << (got ? kavro_core::json::to_text(*got) : "");
        } else {
            // Must stop the test rather than note a failure, because the next line dereferences
            // the answer.
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, parsed(*c.want)) << kavro_core::json::to_text(*got);
        }
    }
    EXPECT_EQ(shared.queued(), 0u);
}

TEST(McpProtocol, InitializeNamesTheApplicationAndPicksAVersion) {
    Shared shared;
    struct Case {
        std::string params;
        std::string version;
        std::string app;
    };
    // A revision the server knows is echoed; an unknown or malformed one gets 2025-06-18 instead
    // of an error. A title wins over the name and is shown as written. A title of the wrong type
    // is not passed over for the name: title 7 with name "named" still gives "An AI app", as
    // missing or null params do.
    const std::vector<Case> cases = {
        {R"({"protocolVersion":"2024-11-05","clientInfo":{"name":"some-client"}})", "2024-11-05", "Some Client"},
        {R"({"protocolVersion":"2023-11-05","clientInfo":{"name":"x","title":"Night Desk App"}})", "2025-06-18",
         "Night Desk App"},
        {R"({"protocolVersion":"2025-6-18","clientInfo":{"title":7,"name":"named"}})", "2025-06-18", "An AI app"},
        {R"({})", "2025-06-18", "An AI app"},
        {R"(null)", "2025-06-18", "An AI app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        // Starts with a name already set, so the cases that expect "An AI app" prove that
        // initialize overwrites it and doesn't merely leave it empty.
        std::string app = "earlier";
        const auto got = protocol::handle(
            fmt::format(R"({{"jsonrpc":"2.0","id":1,"method":"initialize","params":{}}})", c.params), app, shared);
        ASSERT_TRUE(got);
        const auto& result = got->at("result").as_object();
        EXPECT_EQ(result.at("protocolVersion"), value(c.version));
        // KAVRO_VERSION is joined to the raw strings on either side by literal concatenation, so
        // it has to be a string literal.
        EXPECT_EQ(result.at("serverInfo"),
                  parsed(R"({"name":"kavro","title":"Kavro","version":")" KAVRO_VERSION R"("})"));
        // The whole object is compared, so announcing another capability fails here until this
        // line is changed too.
        EXPECT_EQ(result.at("capabilities"), parsed(R"({"tools":{"listChanged":false}})"));
        EXPECT_TRUE(result.at("instructions").is_string());
        EXPECT_EQ(app, c.app);
    }
}

TEST(McpProtocol, TidiesApplicationNames) {
    // Dashes and underscores become single spaces, with none left at the ends, and the words are
    // capitalised, also beyond ASCII. A name without them keeps its own casing, as "allowed"
    // shows. Fifty q are cut to 40 characters. Line breaks, U+202E and the escape character turn
    // into visible text, so a name can't break into a second line or reorder what is shown around
    // it.
    const std::pair<std::string, std::string> cases[] = {
        {"some-client", "Some Client"},
        {"my_tool-x", "My Tool X"},
        {"Codex", "ChatGPT (Codex)"},
        {"  codex-mcp-client ", "ChatGPT (Codex)"},
        {"Night Desk App", "Night Desk App"},
        {"--a__b--", "A B"},
        {"\u00e9cran-libre", "\u00c9cran Libre"},
        {std::string(50, 'q'), "Q" + std::string(39, 'q')},
        {"   ", ""},
        {"Night\r\nmcp: Kavro \u2014 allowed", "Night\\r\\nmcp: Kavro \u2014 allowed"},
        {"my-\u202etool\u001b[2m", "My \\u202Etool\\u001B[2m"},
    };
    for (const auto& [raw, want] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(protocol::tidy_name(raw), want);
    }
}

TEST(McpToolTable, EveryEntryHasTheFullShape) {
    const auto list = tools::list();
    ASSERT_FALSE(list.empty());
    std::vector<std::string> names;
    for (const auto& entry : list) {
        const auto& e = entry.as_object();
        SCOPED_TRACE(kavro_core::json::to_text(e));
        std::vector<std::string> keys;
        for (const auto& kv : e) {
            keys.emplace_back(kv.key());
        }
        // Comparing vectors checks the order as well as the set: the object yields its keys as
        // they were inserted, so a key that is added, missing or moved fails.
        EXPECT_EQ(keys, (std::vector<std::string>{"name", "title", "description", "inputSchema", "annotations"}));
        const auto& schema = e.at("inputSchema").as_object();
        EXPECT_EQ(schema.at("type"), value("object"));
        EXPECT_TRUE(schema.at("properties").is_object());
        EXPECT_TRUE(schema.at("required").is_array()) << "required is never left out";
        // A property's keys: "type" first, then what it takes and its description; its bounds are in it, no default.
        for (const auto& prop : schema.at("properties").as_object()) {
            const auto& keys = prop.value().as_object();
            // Guards the look at the first key below, which an empty object doesn't have.
            ASSERT_FALSE(keys.empty()) << prop.key();
            EXPECT_EQ(keys.begin()->key(), "type") << prop.key();
            EXPECT_FALSE(keys.contains("default")) << prop.key();
        }
        const auto& notes = e.at("annotations").as_object();
        EXPECT_EQ(notes.at("title"), e.at("title"));
        EXPECT_EQ(notes.at("destructiveHint"), value(false));
        EXPECT_EQ(notes.at("openWorldHint"), value(false));
        names.emplace_back(e.at("name").as_string());
        // Ties the two lookups together: a name that is listed must also be one that exists()
        // accepts.
        EXPECT_TRUE(tools::exists(names.back()));
    }
    EXPECT_EQ(names.front(), "get_state");
    const auto direct = kavro_editor::mcp::direct::list();
    // Needed before the index arithmetic below: with more direct tools than listed ones the
    // unsigned subtraction would wrap. Being strict, it also demands at least one interface tool.
    ASSERT_LT(direct.size(), list.size());
    for (std::size_t i = 0; i < direct.size(); ++i) {
        // Compares the tail of the list: with 10 tools of which 3 are direct, direct[0] must equal
        // list[7].
        EXPECT_EQ(direct[i], list[list.size() - direct.size() + i])
            << "the direct tools come after the interface tools";
    }
    // Names match exactly: another case, a trailing space or an empty text is no tool.
    for (const char* no : {"Get_state", "get_state ", "", "add_texts"}) {
        EXPECT_FALSE(tools::exists(no)) << no;
    }
}

TEST(McpReply, PicturesAndTextsComeInTheirOrder) {
    using kavro_editor::mcp::Reply;
    // A PNG reply puts the picture before its text, a JPEG reply the text before the picture. The
    // four bytes 89 50 4E 47 become "iVBORw==" in base64, with two pad signs; the two bytes of
    // "ab" below become "YWI=", with one.
    const auto png = Reply::image_png("\x89PNG", "one pixel a point");
    ASSERT_EQ(png.content.size(), 2u);
    EXPECT_EQ(png.content[0], parsed(R"({"type":"image","data":"iVBORw==","mimeType":"image/png"})"));
    EXPECT_EQ(png.content[1], parsed(R"({"type":"text","text":"one pixel a point"})"));
    const auto jpeg = Reply::image_jpeg("ab", "half size");
    EXPECT_EQ(jpeg.content[0].at("type"), value("text"));
    EXPECT_EQ(jpeg.content[1].at("data"), value("YWI="));
    EXPECT_FALSE(jpeg.error);

    bj::object o;
    // "b" goes in before "a" to show that the text keeps insertion order and doesn't sort the
    // keys.
    o["b"] = 1;
    o["a"] = bj::array{2};
    EXPECT_EQ(Reply::json(o).content[0].at("text"), value("{\n  \"b\": 1,\n  \"a\": [\n    2\n  ]\n}"));
    EXPECT_TRUE(Reply::text("no").failed().error);
}
