// Whatever a provider sends as a tool call: the bytes read as JSON arguments for each tool, and masked as text.
#include <boost/json/parse.hpp>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kavro_ai/redact.h"
#include "kavro_ai/tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    boost::system::error_code ec;
    boost::json::parse_options options;
    options.max_depth = 64;
    const boost::json::value args = boost::json::parse(text, ec, {}, options);
    if (!ec) {
        for (const auto& e : *kavro_ai::tools::SPECS) {
            (void)kavro_ai::tools::check_args(e.at("name").get_string(), args, kavro_ai::tools::Strict::Yes);
        }
    }
    (void)kavro_ai::redact::redact_for_agent(text, {"private-key-1"});
    return 0;
}
