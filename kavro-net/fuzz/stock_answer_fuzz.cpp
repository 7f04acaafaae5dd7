// Arbitrary bytes as the answer of every stock and sound search: reading never crashes, every kept visual has its
// id and kind, and a kept clip names a file to download.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kavro_net/stock.h"

namespace {

// A transport that answers every request with the same bytes.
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

void check(const std::vector<kavro_net::stock::Visual>& visuals, bool clips) {
    for (const auto& v : visuals) {
        if (v.id.empty() || (v.kind != "image" && v.kind != "video")) std::abort();
        if (clips && !kavro_net::stock::media_file_url(v)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_net::stock;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    StockClient client(std::make_shared<Echo>(bytes), Endpoints{});
    for (const bool video : {false, true}) {
        if (auto found = client.pexels("k", "q", video, "landscape", "1080p")) check(*found, video);
        if (auto found = client.pixabay("k", "q", video, "portrait")) check(*found, video);
    }
    if (auto found = client.unsplash("k", "q", "landscape")) check(*found, false);
    const auto keys = kavro_net::keys::OwnKeys::of({{kavro_net::keys::KeyField::FreesoundApiKey, "k"}});
    (void)client.freesound(keys, "q", 15, 0.2, 15);
    return 0;
}
