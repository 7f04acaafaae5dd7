/*
 * Gives the widgets a painter that has the text library draw an emoji at the asked pixel size and
 * hands its pixels over as a window image, or nothing when drawing fails.
 */
#include "kavro_editor/editor/emoji_text.h"

#include <utility>

#include "kavro_editor/emoji.h"
#include "kavro_text/emoji.h"

namespace kavro_editor::editor::emoji_text {

void install() {
    widgets::emoji::set_painter([](std::string_view emoji, std::uint32_t px) -> std::optional<kavro_os::window::Image> {
        auto drawn = kavro_text::emoji::draw_emoji(emoji, px);
        if (!drawn) return std::nullopt;
        return kavro_os::window::Image{static_cast<int>(drawn->width), static_cast<int>(drawn->height),
                                       std::move(drawn->rgba)};
    });
}

}  // namespace kavro_editor::editor::emoji_text
