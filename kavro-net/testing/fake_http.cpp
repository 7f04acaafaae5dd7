#include "kavro_net_testing/fake_http.h"

#include "kavro_os/fs.h"

namespace kavro_net::testing {

FakeHttp::Outcome FakeHttp::download(kavro_net::http::HttpRequest request, const std::filesystem::path& path,
                                     std::uint64_t limit, std::stop_token) {
    Outcome out = next(std::move(request));
    if (!out || out->status < 200 || out->status > 299) return out;
    if (out->body.size() > limit || !kavro_os::atomic_write(path, out->body))
        return tl::make_unexpected(kavro_net::http::Unreachable{});
    out->body.clear();
    return out;
}

}  // namespace kavro_net::testing
