#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <future>
#include <string>
#include <thread>

#include "kavro_ai/tools/mcp.h"

namespace mcp_test {

namespace bj = boost::json;
using namespace kavro_ai::tools;
using namespace std::chrono_literals;

// Answers every call with its arguments.
struct Echo : ToolHost {
    std::vector<std::string> ran;
    ToolOutcome call(std::string_view name, const bj::value& args) override {
        ran.emplace_back(name);
        return ToolOutcome::done(args, "ok");
    }
};

std::string reply(std::string_view line, ToolHost& host) {
    const auto r = mcp_handle(line, host);
    return r ? bj::serialize(*r) : "none";
}

TEST(McpHandle, HandshakeListsAndErrors) {
    Echo host;
    struct Case {
        const char* what;
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        {"not JSON", "{nope", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"too deep to read", std::string(5000, '[') + std::string(5000, ']'),
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"no id", "{}", "none"},
        {"a null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", "none"},
        {"a notification without an id", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "none"},
        {"a notification with an id", R"({"id":1,"method":"notifications/initialized"})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found: notifications/initialized"}})"},
        {"resources are not served", R"({"id":"r","method":"resources/list"})",
         R"({"jsonrpc":"2.0","id":"r","error":{"code":-32601,"message":"Method not found: resources/list"}})"},
        {"ping with id 0", R"( {"id":0,"method":"ping"} )", R"({"jsonrpc":"2.0","id":0,"result":{}})"},
        {"an object id", R"({"id":{"a":[1]},"method":"ping"})", R"({"jsonrpc":"2.0","id":{"a":[1]},"result":{}})"},
        {"a version it speaks", R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})",
         R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-03-26","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"kavro","title":"Kavro AI","version":")" KAVRO_VERSION
         R"("}}})"},
        {"a version it does not", R"({"id":1,"method":"initialize","params":{"protocolVersion":"1.0"}})",
         R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"kavro","title":"Kavro AI","version":")" KAVRO_VERSION
         R"("}}})"},
        {"initialize without params", R"({"id":2,"method":"initialize"})",
         R"({"jsonrpc":"2.0","id":2,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"kavro","title":"Kavro AI","version":")" KAVRO_VERSION
         R"("}}})"},
        {"a prefixed tool name", R"({"id":3,"method":"tools/call","params":{"name":"mcp__kavro__get_cut"}})",
         R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"{\"error\":\"Only the Kavro AI tools can be used here.\"}"}],"isError":true}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reply(c.line, host), c.expected);
    }
    EXPECT_TRUE(host.ran.empty());

    const auto list = mcp_handle(R"({"id":4,"method":"tools/list"})", host);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->at("result").at("tools"), bj::value(*SPECS));
}

TEST(McpHandle, ToolCallsGoThroughTheTurnsBridge) {
    auto [bridge, queue] = ToolBridge::make();
    Echo ui;
    struct Case {
        const char* what;
        const char* line;
        const char* text;
        bool failed;
    };
    const Case cases[] = {
        {"an unlisted member is named",
         R"({"id":1,"method":"tools/call","params":{"name":"get_cut","arguments":{"cut":2,"x":1}}})",
         "{\"error\":\"get_cut has no argument \u201cx\u201d: use cut.\"}", true},
        {"the listed one alone", R"({"id":5,"method":"tools/call","params":{"name":"get_cut","arguments":{"cut":2}}})",
         R"({"cut":2})", false},
        {"a number given as text",
         R"({"id":2,"method":"tools/call","params":{"name":"get_cut","arguments":{"cut":"2"}}})",
         R"({"error":"Wrong arguments for get_cut."})", true},
        {"no arguments for a required one", R"({"id":3,"method":"tools/call","params":{"name":"get_cut"}})",
         R"({"error":"Wrong arguments for get_cut."})", true},
        {"no arguments where none are needed", R"({"id":4,"method":"tools/call","params":{"name":"open_export"}})",
         R"({})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer =
            std::async(std::launch::async, [&, b = bridge.clone()]() mutable { return mcp_handle(c.line, b); });
        while (answer.wait_for(0s) != std::future_status::ready) {
            queue.serve(ui);
            std::this_thread::yield();
        }
        const auto r = answer.get();
        ASSERT_TRUE(r);
        const auto& result = r->at("result").as_object();
        EXPECT_EQ(result.at("content").at(0).at("text").as_string(), c.text);
        EXPECT_EQ(result.contains("isError"), c.failed);
    }
    EXPECT_EQ(ui.ran, (std::vector<std::string>{"get_cut", "open_export"}));
}

}  // namespace mcp_test
