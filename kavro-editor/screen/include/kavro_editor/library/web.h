#pragma once
// Web pictures: how a library or stock item's web address is fetched (files of the maker's footage service through
// the signed-in account, everything else through the guarded file fetch, which takes only the stock and archive
// media hosts), and the program's one downloader of web thumbnails into its own cache folder.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_net/http.h"
#include "kavro_net/library.h"
#include "kavro_net/stock.h"

namespace kavro_editor::library::web {

/// The most bytes one cached web picture may have.
inline constexpr std::uint64_t PICTURE_LIMIT = 8'388'608;

/// The server path of a footage address: `base` (the maker's server, "https://" and its host) followed by
/// "/v1/footage/{id}/{still|file}", the id in the 8-4-4-4-12 hexadecimal form; a query or fragment after it is
/// ignored. None for any other address.
[[nodiscard]] std::optional<std::string> footage_route(std::string_view base, std::string_view address);

/// The signed-in account's route to the maker's server and that server's address.
struct Footage {
    std::shared_ptr<kavro_net::library::LibraryApi> route;
    std::string base;
};

/// The bytes of a web file: a footage address through `footage` (refused without one), any other through the
/// guarded file fetch that accepts only `picture_url_ok` addresses (and `stand_in_hosts`). Blocks: call on a worker.
[[nodiscard]] tl::expected<std::string, kavro_net::stock::FetchErr> fetch_media(
    kavro_net::http::Http& transport, const std::optional<Footage>& footage, std::string_view address,
    std::uint64_t limit, const std::vector<std::string>& stand_in_hosts = {});

/// The program's downloader of web pictures into its media cache folder ("cache/web" in the data folder): one for
/// the whole process, shared by every project's media cache. Its calls may come from several threads at once.
class WebPictures {
  public:
    WebPictures(std::filesystem::path folder, std::shared_ptr<kavro_net::http::Http> http,
                std::vector<std::string> stand_in_hosts = {});

    /// The local file of the picture at `address`, downloaded first when it is not cached; none on any failure (no
    /// kept name for the address, a refused or failed fetch, a folder or file that cannot be written). A file once
    /// there is whole (every write is atomic) and used again.
    [[nodiscard]] std::optional<std::filesystem::path> file(std::string_view address) const;
    [[nodiscard]] std::shared_ptr<kavro_net::http::Http> http() const;
    [[nodiscard]] std::optional<Footage> footage() const;
    /// Replaces the account's route: set when an account signs in, none when it signs out.
    void set_footage(std::optional<Footage> footage);
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::vector<std::string> stand_in_hosts_;
    mutable std::mutex http_mutex_;
    std::shared_ptr<kavro_net::http::Http> http_;
    mutable std::mutex footage_mutex_;
    std::optional<Footage> footage_;
};

}  // namespace kavro_editor::library::web
