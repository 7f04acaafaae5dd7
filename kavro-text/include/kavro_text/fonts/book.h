// The font book: faces filed by family, generic family names and fallbacks; the CSS choice of a face for a
// family, weight and style; and the parser of the CSS font shorthand.
#pragma once

#include "kavro_text/fonts/face.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_text::fonts::book {

using face::Face;
using face::FacePtr;

/// A parsed CSS font: families in order (unquoted, trimmed, case kept), weight, size in pixels, italic.
struct FontSpec {
    std::vector<std::string> families;
    float weight = 400;
    float size = 0;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

/// One entry of a fallback stack: a face and how to draw it.
struct FaceUse {
    std::optional<float> wght;  ///< value for the font's "wght" axis; only when the font has one
    FacePtr face;
    bool bold = false;     ///< embolden the outlines: 600 or more asked from a lighter face
    bool oblique = false;  ///< slant the outlines: italic asked from a family without italic faces
};

/// The family key every look-up goes through: trimmed of white space, then of quote characters, without the
/// caption prefix "Kavro Caption " (exact case), lower-cased.
[[nodiscard]] std::string key(std::string_view family);

/// Faces by family. Filled once by the font sources, then shared read-only between threads.
class FontBook {
  public:
    FontBook();

    /// Files a face under the key of its family, after the faces already there. Returns it.
    FacePtr add(FacePtr face);
    /// Takes every face of a family out of the book; false when it had none.
    bool remove_family(std::string_view family);
    /// Appends a family to the families tried after the asked ones.
    void add_fallback(std::string_view family);
    /// Maps a generic name (lower case, unquoted: "sans-serif") to a family; a later call replaces it.
    void set_generic(std::string generic, std::string_view family);

    [[nodiscard]] bool has_family(std::string_view family) const;
    /// The faces of a family, a generic name resolved one level; empty when not filed.
    [[nodiscard]] const std::vector<FacePtr>& faces_of(std::string_view family) const;
    /// The best face of one family for a style and weight, by the CSS font-matching rules.
    [[nodiscard]] std::optional<FaceUse> matched(std::string_view family, bool italic, float weight) const;
    /// The fallback stack: the asked families, then the fallbacks, each face at most once.
    [[nodiscard]] std::vector<FaceUse> stack(const FontSpec& spec) const;
    /// The weight nearest to `weight` the family can show; `weight` itself for a family not filed.
    [[nodiscard]] float nearest_weight(std::string_view family, bool italic, float weight) const;

    /// Changes whenever the book does; caches key shaped text on it.
    [[nodiscard]] std::uint64_t serial() const { return serial_; }
    [[nodiscard]] const std::vector<std::string>& fallbacks() const { return fallbacks_; }
    [[nodiscard]] const std::unordered_map<std::string, std::vector<FacePtr>>& families() const { return families_; }
    [[nodiscard]] const std::unordered_map<std::string, std::string>& generics() const { return generics_; }

  private:
    std::vector<std::string> fallbacks_;
    std::unordered_map<std::string, std::vector<FacePtr>> families_;
    std::unordered_map<std::string, std::string> generics_;
    std::uint64_t serial_;
};

using BookPtr = std::shared_ptr<const FontBook>;

/// Reads a CSS font shorthand ("italic 600 20px/1.2 'A, B', serif"): style and weight keywords, a size in "px"
/// followed by white space, then the family list. None when there is no such size.
[[nodiscard]] std::optional<FontSpec> parse_font(std::string_view text);

}  // namespace kavro_text::fonts::book
