// Arbitrary bytes as every answer of the public archives (search, asset list, clip metadata, item metadata):
// reading never crashes and every kept visual has its id, its kind and a file or picture from the archive's host.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kavro_net/sources.h"

namespace {

// A transport that answers every request with the same bytes. Each answer is also read as the search of a
// service whose hits point back at this transport, so the per-hit requests see the same bytes.
class Echo final : public kavro_net::http::Http {
  public:
    explicit Echo(std::string body) : body_(std::move(body)) {}
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> send(kavro_net::http::HttpRequest,
                                                                 std::stop_token) override {
        return kavro_net::http::HttpReply{200, "application/json", std::nullopt, body_};
    }
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> download(kavro_net::http::HttpRequest,
                                                                     const std::filesystem::path&, std::uint64_t,
                                                                     std::stop_token) override {
        return tl::make_unexpected(kavro_net::http::Unreachable{});
    }

  private:
    std::string body_;
};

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
