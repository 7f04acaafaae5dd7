#pragma once
// The pictures a chat thread names, decoded off the UI thread and kept as textures while the thread is on screen.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/chat/items.h"
#include "kavro_editor/ui.h"
#include "kavro_media/picture.h"

namespace kavro_editor::chat::stills {

/// The largest height, in pixels, a picture is decoded at: enough for the tallest still at twice the scale.
inline constexpr std::uint32_t MAX_HEIGHT = 400;

/// Decodes one picture of a thread: a data address, or a file that still lies inside `folder` once links are
/// followed; none when it cannot be read or decoded.
[[nodiscard]] std::optional<kavro_media::picture::Picture> decode(const real_chat::Pics::Source& source,
                                                                  const std::optional<std::filesystem::path>& folder);

/// The textures of the thread on screen.
class Stills {
  public:
    Stills() = default;
    ~Stills();
    Stills(const Stills&) = delete;
    Stills& operator=(const Stills&) = delete;

    /// Shows the pictures of `pics` from now on; the textures of the pictures shown before are let go.
    void show(ui::Gui& gui, std::shared_ptr<const real_chat::Pics> pics);
    /// The texture of picture `pic`; none while it is read, when it cannot be shown, or for a picture the thread
    /// does not name. A picture not asked for before is handed to the reader.
    [[nodiscard]] std::optional<ui::Texture> texture(ui::Gui& gui, real_chat::Pic pic);
    /// Lets every texture go (before the window does).
    void clear(ui::Gui& gui);
    /// How many pictures were decoded (each once).
    [[nodiscard]] std::size_t decoded() const { return decoded_; }

  private:
    struct Read {
        std::uint64_t round = 0;
        std::vector<std::pair<std::size_t, std::optional<kavro_media::picture::Picture>>> pictures;
    };
    // Takes what the reader sent and starts it on the pictures asked for since.
    void pump(ui::Gui& gui);

    std::shared_ptr<const real_chat::Pics> pics_;
    std::uint64_t round_ = 0;  // counts `show`, so a read for an earlier thread is dropped
    std::map<std::size_t, std::optional<ui::Texture>> done_;
    std::vector<std::size_t> wanted_;  // asked for, not handed to the reader yet
    std::vector<std::size_t> reading_;
    std::size_t decoded_ = 0;
    std::vector<std::pair<std::uint64_t, kavro_os::window::TextureId>> retired_;  // (frame let go, texture)
    kavro_core::work::Channel<Read> reads_;
    kavro_core::work::Job job_;  // last: joined before the channel goes
};

}  // namespace kavro_editor::chat::stills
