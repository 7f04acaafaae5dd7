// Reads feed manifests and the texts inside them: the JSON reading with its checks, the download links, the
// version texts and the addresses they resolve to.
#include "kavro_net/update.h"

#include <boost/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace update = kavro_net::update;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = update::read_mac_manifest(text, "https://feed.example/mac");
    if (read) {
        // What the reading hands on always passed its checks.
        if (read->files.empty() || !update::parse(read->version)) __builtin_trap();
        for (const auto& file : read->files) {
            if (!update::is_update_url(file.url) || !(file.size > 0)) __builtin_trap();
        }
        boost::system::error_code ec;
        const auto document = boost::json::parse(text, ec);
        if (!ec) (void)update::manifest_links(*read, document, "https://feed.example/mac");
    }
    // The same bytes as a version, an address, a link and a rules answer.
    (void)update::compare_versions(text, "1.2.0-beta.2");
    if (update::is_newer(text, text)) __builtin_trap();
    if (const auto url = update::Url::parse(text);
        url && (url->host.front() == '[' || url->host.find(':') == std::string::npos)) {
        // A normalised address reads back as itself (a host holding a ":" reads its tail as a port once written).
        const auto again = update::Url::parse(update::Url::text(*url));
        if (!again || update::Url::text(*again) != update::Url::text(*url)) __builtin_trap();
    }
    (void)update::resolve(text, "https://feed.example/mac/");
    (void)update::source_of(text);
    (void)update::parse_rules(text);
    (void)update::verify_manifest("{}", text, text);
    return 0;
}
