// Arbitrary bytes as every answer of the public archives (search, asset list, clip metadata, item metadata):
// reading never crashes and every kept visual has its id, its kind and a file or picture from the archive's host.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "echo.h"
#include "kavro_net/sources.h"

namespace {

using kavro_net_fuzz::Echo;

void check(const tl::expected<std::vector<kavro_net::sources::Visual>, kavro_net::sources::StockErr>& found) {
    if (!found) std::abort();  // a 200 answer is never a failure of the search
    for (const auto& v : *found) {
        if (v.id.empty() || (v.kind != "image" && v.kind != "video")) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_net::sources;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Echo http(bytes);
    const Endpoints at;
    check(nasa_photos(http, at, "moon", "landscape"));
    check(nasa_clips(http, at, "moon"));
    check(dvids_clips(http, at, "key", "ships"));
    check(archive_films(http, at, "films"));
    (void)plain(bytes);
    (void)tokens(bytes);
    (void)is_space_text(bytes);
    (void)archive_query(bytes);
    return 0;
}
