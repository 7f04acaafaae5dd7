#pragma once
// The mascot faces of the assistant's screens: one animated face (the account screens' own) per named spot, so
// that each spot keeps its drawing-in, blinking and mood from frame to frame.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_editor/account/face.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::chat::faces {

/// What a spot wants its face to show.
enum class Feel : std::uint8_t { Calm = 0, Floating = 1, Shake = 2, Hop = 3, Asleep = 4, Dizzy = 5 };

/// The mascot's orange.
inline constexpr ui::Color ORANGE{241, 92, 41, 255};

/// One spot's face and what it was last asked to show.
struct Spot {
    account::face::Face face;
    Feel feel = Feel::Calm;
    /// Where the face is drawn from its spot's centre, in points (the floating feel moves it).
    std::pair<float, float> offset{0, 0};
};

class Faces {
  public:
    /// The spot's face, made when missing (drawn in over 1.9 s, or shown whole at once), brought to `feel` and
    /// stepped to `now`.
    Spot& at(std::string_view name, bool draw_in, Feel feel, double now);
    /// Paints the spot's face centred at (x, y) for this frame: white and `size` high on an accent background,
    /// else orange and 1.4 × `size` high; asks for the next frame while the face moves.
    void paint(const ui::Ui& ui, std::string_view name, bool draw_in, Feel feel, bool on_accent, float x, float y,
               float size);
    /// Whether a spot's face has nothing left to animate at `now`.
    [[nodiscard]] static bool at_rest(const Spot& spot, double now);
    [[nodiscard]] const Spot* find(std::string_view name) const;
    [[nodiscard]] std::size_t size() const { return spots_.size(); }

  private:
    std::map<std::string, Spot, std::less<>> spots_;
};

}  // namespace kavro_editor::chat::faces
