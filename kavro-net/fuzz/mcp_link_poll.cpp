// Arbitrary bytes as the MCP relay's answer to a poll: read without crashing into messages that each have an id,
// and the same bytes always give the same messages.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "echo.h"
#include "kavro_net/mcp_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_net::mcp_link;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const LinkApi api(std::make_shared<kavro_net_fuzz::Echo>(bytes), "http://127.0.0.1:9",
                      [](bool) { return kavro_net::account::AccountResult<std::string>("token"); });
    const auto polled = api.poll("device", "name", true, std::nullopt);
    if (!polled) std::abort();
    for (const auto& m : polled->messages) {
        if (m.id.empty()) std::abort();
    }
    if (api.poll("device", "name", false, std::nullopt) != polled) std::abort();
    if (!api.reply("id", kavro_net::account::Value(nullptr))) std::abort();
    return 0;
}
