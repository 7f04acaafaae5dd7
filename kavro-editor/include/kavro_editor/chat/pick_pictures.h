#pragma once
// The pick card's thumbnails: each candidate's picture address is fetched and shrunk on worker threads (never on
// the interface thread) and kept as a texture for drawing. Made by the first card and kept for the later ones.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/ui.h"
#include "kavro_net/http.h"

namespace kavro_media::thumbs {
class ThumbStore;
}

namespace kavro_editor::chat::pick_card {

/// Pictures are loaded at most this tall, in pixels.
inline constexpr std::uint32_t THUMB_HEIGHT = 220;

class PickPictures {
  public:
    /// Starts six workers that fetch over `http`; `wake` asks for a frame once a picture is ready. Addresses of
    /// `stand_in_hosts` are fetched besides the stock and archive sites' media hosts.
    PickPictures(std::shared_ptr<kavro_net::http::Http> http, std::function<void()> wake,
                 std::vector<std::string> stand_in_hosts = {});
    ~PickPictures();
    PickPictures(const PickPictures&) = delete;
    PickPictures& operator=(const PickPictures&) = delete;

    /// The texture of `url`, or none while it is being loaded or when it cannot be had (asking starts the load;
    /// a failed address is not tried again for 30 s). UI thread only.
    [[nodiscard]] std::optional<ui::Texture> texture(ui::Gui& gui, const std::string& url);

  private:
    std::unique_ptr<kavro_media::thumbs::ThumbStore> store_;
    std::map<std::string, ui::Texture, std::less<>> textures_;
    kavro_os::window::Context* window_ = nullptr;
};

}  // namespace kavro_editor::chat::pick_card
