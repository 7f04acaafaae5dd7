// Laid-out text: pieces (graphemes, or whole words of scripts shaped as a unit) with their boxes and baselines,
// and the groups a motion moves (each piece, each word, each line, the whole text). Layouts are immutable,
// shared, and cached process-wide by everything that changes them.
#pragma once

#include "kavro_text/fonts/book.h"
#include "kavro_text/model.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::layout {

/// Layout pixels, y down, origin at the top left of the wrap width.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

/// What a span gives a piece.
struct PieceStyle {
    std::optional<double> size;       ///< present exactly when `font` is
    std::optional<std::string> font;  ///< the piece's own CSS font
    std::optional<std::string> color;
    std::optional<bool> underline;
    bool operator==(const PieceStyle&) const = default;
};

struct LayoutPiece {
    std::optional<PieceStyle> style;
    std::string text;  ///< after the case mode
    std::size_t index = 0;
    std::size_t word = 0;
    std::size_t line = 0;  ///< line (or column) among those holding pieces
    Rect rect;
    double baseline = 0;
    bool rtl = false;
    bool whole_word = false;
    bool operator==(const LayoutPiece&) const = default;
};

struct LayoutGroup {
    std::vector<std::size_t> members;  ///< piece indices, ascending
    std::size_t index = 0;
    Rect rect;
    double baseline = 0;
    double center = 0.5;  ///< 0 at the left of the layout bounds, 1 at the right
    double random = 0;    ///< in [0, 1)
    bool operator==(const LayoutGroup&) const = default;
};

/// What measuring gives.
struct LayoutBase {
    std::string font;
    std::vector<LayoutPiece> pieces;
    double width = 0;
    double height = 0;
    double font_size = 0;
    double ascent = 0;
    double descent = 0;
    bool rtl = false;
    bool measured = false;
};

struct Layout {
    std::string font;
    std::vector<LayoutPiece> pieces;
    std::vector<LayoutGroup> chars;
    std::vector<LayoutGroup> words;
    std::vector<LayoutGroup> lines;
    LayoutGroup whole;
    double width = 0;
    double height = 0;
    double font_size = 0;
    double ascent = 0;
    double descent = 0;
    Rect bounds;
    bool rtl = false;
    bool measured = false;
};
using LayoutPtr = std::shared_ptr<const Layout>;

/// The layout of a text item, from the process-wide cache (at most 400 entries; emptied when full). Never
/// fails: without usable fonts the layout is estimated. `width` is rounded to whole pixels, at least 40.
[[nodiscard]] LayoutPtr get_layout(const fonts::book::BookPtr& book, std::string_view text,
                                   const model::Typography& typography, const std::vector<model::TextSpan>& spans,
                                   double width);
/// Entries in the layout cache.
[[nodiscard]] std::size_t layout_cache_size();
[[nodiscard]] Layout build_layout(LayoutBase base);
/// "700 96px \"Kavro Caption Montserrat\", ..." with the family's nearest weight and the caption fallbacks.
[[nodiscard]] std::string canvas_font(const fonts::book::FontBook& book, std::string_view family, bool italic,
                                      double weight, double size);
/// A deterministic pseudo-random value in [0, 1) of a number.
[[nodiscard]] double unit_hash(double x);

}  // namespace kavro_text::layout
