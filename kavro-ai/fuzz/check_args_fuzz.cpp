// Whatever a provider or an agent sends: the bytes read as JSON arguments for each tool, as one line to the chat
// tools' server, and masked as text.
#include <boost/json/parse.hpp>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kavro_ai/redact.h"
#include "kavro_ai/tools.h"
#include "kavro_ai/tools/mcp.h"

namespace {
// A host that refuses every call, so that only the reading of the line is exercised.
struct Refuse : kavro_ai::tools::ToolHost {
    kavro_ai::tools::ToolOutcome call(std::string_view, const boost::json::value&) override {
        return kavro_ai::tools::ToolOutcome::fail("no");
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    boost::system::error_code ec;
    boost::json::parse_options options;
    options.max_depth = 64;
    const boost::json::value args = boost::json::parse(text, ec, {}, options);
    if (!ec) {
        for (const auto& e : *kavro_ai::tools::SPECS) {
            (void)kavro_ai::tools::check_args(e.at("name").get_string(), args);
        }
    }
    (void)kavro_ai::redact::redact_for_agent(text, {"private-key-1"});
    Refuse host;
    (void)kavro_ai::tools::mcp_handle(text, host);
    return 0;
}
