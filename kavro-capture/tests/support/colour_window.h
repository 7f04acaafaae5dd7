// A plain window of one colour on a test's X display, with the process property a window manager reads; shown
// while the object lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kavro_capture_testing {

class ColourWindow {
  public:
    /// Shows a window of `rgb` (0xRRGGBB) at (x, y), `w` × `h` pixels, above the others, its "_NET_WM_PID"
    /// saying `pid`; `shown()` is false when the display can't be reached.
    ColourWindow(const std::string& display, std::uint32_t rgb, int x, int y, int w, int h, std::uint32_t pid);
    ColourWindow(const ColourWindow&) = delete;
    ColourWindow& operator=(const ColourWindow&) = delete;
    ~ColourWindow();
    [[nodiscard]] bool shown() const;
    /// Moves and sizes the window, and waits until the server has done it.
    void place(int x, int y, int w, int h);
    /// Which window of it takes the keyboard focus: the window itself, or a window inside it.
    enum class Part { Itself, Child };
    /// Gives the window (or a window inside it) the keyboard focus, and waits until the server has done it.
    void focus(Part part = Part::Itself);
    /// The window's id on its display.
    [[nodiscard]] std::uint32_t id() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Where the keyboard focus of `display` goes when no window is named: nowhere, or to whichever window the pointer
/// is over. Waits until the server has done it.
enum class FocusTo { Nothing, UnderPointer };
void set_focus(const std::string& display, FocusTo to);

}  // namespace kavro_capture_testing
