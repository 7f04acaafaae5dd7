#include "kavro_editor/library/web.h"

#include <fmt/format.h>

#include <cctype>
#include <system_error>
#include <utility>
#include <variant>

#include "kavro_core/fsx.h"
#include "kavro_core/media_files.h"
#include "kavro_media/picture.h"
#include "kavro_net/account_values.h"

namespace kavro_editor::library::web {

using kavro_net::stock::FetchErr;

namespace {

// Eight, four, four, four and twelve hexadecimal digits joined by hyphens.
bool footage_id(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? id[i] != '-' : std::isxdigit(static_cast<unsigned char>(id[i])) == 0) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> footage_route(std::string_view base, std::string_view address) {
    if (!base.starts_with("https://") || base.size() <= 8 || !address.starts_with(base)) return std::nullopt;
    std::string_view p = address.substr(base.size());
    p = p.substr(0, p.find_first_of("?#"));
    constexpr std::string_view PREFIX = "/v1/footage/";
    if (!p.starts_with(PREFIX)) return std::nullopt;
    p.remove_prefix(PREFIX.size());
    const auto slash = p.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view id = p.substr(0, slash);
    const std::string_view kind = p.substr(slash + 1);
    if (!footage_id(id) || (kind != "still" && kind != "file")) return std::nullopt;
    return fmt::format("/v1/footage/{}/{}", id, kind);
}

tl::expected<std::string, FetchErr> fetch_media(kavro_net::http::Http& transport, const std::optional<Footage>& footage,
                                                std::string_view address, std::uint64_t limit,
                                                const std::vector<std::string>& stand_in_hosts) {
    // A footage address is known by the signed-in server's address. Signed out, none is: the guarded fetch then
    // refuses it as it refuses every host but the stock and archive ones, before anything is sent.
    const auto path = footage ? footage_route(footage->base, address) : std::nullopt;
    if (!path) {
        return kavro_net::stock::fetch_file(
            transport, std::string(address),
            [&](std::string_view url) { return kavro_net::stock::picture_url_ok(url, stand_in_hosts); }, limit);
    }
    if (!footage->route) return tl::make_unexpected(FetchErr::NotAllowed);
    auto reply = footage->route->call("GET", *path, kavro_net::account::Empty{}, kavro_net::account::ReplyAs::Bytes);
    if (!reply) {
        // A server out of reach and one that stopped answering alike gave no answer.
        const bool none = reply.error().code == "offline" || reply.error().code == "stalled";
        return tl::make_unexpected(none ? FetchErr::NoAnswer : FetchErr::BadAnswer);
    }
    auto* bytes = std::get_if<kavro_net::account::Bytes>(&*reply);
    if (bytes == nullptr) return tl::make_unexpected(FetchErr::BadAnswer);
    if (bytes->bytes.size() > limit) return tl::make_unexpected(FetchErr::TooLarge);
    return std::move(bytes->bytes);
}

WebPictures::WebPictures(std::filesystem::path folder, std::shared_ptr<kavro_net::http::Http> http,
                         std::vector<std::string> stand_in_hosts)
    : folder_(std::move(folder)), stand_in_hosts_(std::move(stand_in_hosts)), http_(std::move(http)) {}

std::optional<std::filesystem::path> WebPictures::file(std::string_view address) const {
    const auto name = kavro_core::media_files::media_key(address);
    if (!name) return std::nullopt;
    const std::filesystem::path path = folder_ / *name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
    const auto transport = http();
    if (!transport) return std::nullopt;
    const auto bytes = fetch_media(*transport, footage(), address, PICTURE_LIMIT, stand_in_hosts_);
    if (!bytes) return std::nullopt;
    // Only a picture is kept: an error page answered as one would otherwise stand for the picture for good.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    if (!kavro_media::picture::load_picture({data, bytes->size()}, 1)) return std::nullopt;
    std::filesystem::create_directories(folder_, ec);
    if (!kavro_core::fsx::atomic_write(path, *bytes)) return std::nullopt;
    return path;
}

std::shared_ptr<kavro_net::http::Http> WebPictures::http() const {
    const std::lock_guard hold(http_mutex_);
    return http_;
}

std::optional<Footage> WebPictures::footage() const {
    const std::lock_guard hold(footage_mutex_);
    return footage_;
}

void WebPictures::set_footage(std::optional<Footage> footage) {
    std::optional<Footage> old;
    {
        const std::lock_guard hold(footage_mutex_);
        old = std::exchange(footage_, std::move(footage));
    }
    // The old route is let go here, outside the lock.
}

}  // namespace kavro_editor::library::web
