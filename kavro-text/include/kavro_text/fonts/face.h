// One loaded font face: its bytes, metrics and shaping data, shared read-only between threads.
#pragma once

#include "kavro_text/error.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct hb_face_t;
struct hb_font_t;

namespace kavro_text::fonts::face {

/// A face with one CSS weight (400 regular, 700 bold).
struct Fixed {
    float weight = 400;
    bool operator==(const Fixed&) const = default;
};
/// A variable face covering every weight from `min` to `max`.
struct Range {
    float min = 400;
    float max = 400;
    bool operator==(const Range&) const = default;
};
/// The weight a font source declared for a face.
using FaceWeight = std::variant<Fixed, Range>;

/// The lightest and heaviest weight a declared weight covers (a fixed weight is both).
[[nodiscard]] std::pair<float, float> weight_bounds(const FaceWeight& w);

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

/// The sfnt bytes of a font file: WOFF and WOFF2 files are unpacked, anything else is copied unchecked. Errors:
/// "not a font" (under 4 bytes), "WOFF: …", "WOFF2: …".
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, TextError> sfnt_of(std::span<const std::uint8_t> file);

/// One face. Immutable once made; shared through `std::shared_ptr<const Face>`.
class Face {
  public:
    /// Unpacks the file (`sfnt_of`) and loads the face at `index` of it (`from_sfnt`).
    [[nodiscard]] static tl::expected<std::shared_ptr<const Face>, TextError> create(std::span<const std::uint8_t> file,
                                                                                     std::uint32_t index,
                                                                                     std::string family,
                                                                                     FaceWeight weight, bool italic);
    /// Loads the face at `index` of sfnt bytes (a collection index, 0 for a single font). Errors: "font: …" when
    /// the data is not a font or has no such face, "head: …" when its "head" table is missing or short.
    [[nodiscard]] static tl::expected<std::shared_ptr<const Face>, TextError> from_sfnt(Bytes sfnt, std::uint32_t index,
                                                                                        std::string family,
                                                                                        FaceWeight weight, bool italic);
    /// The family name a font declares in its "name" table: the typographic family (id 16), else the family
    /// (id 1), each the English string when there is one, else the first.
    [[nodiscard]] static std::optional<std::string> name_family(std::span<const std::uint8_t> sfnt,
                                                                std::uint32_t index);

    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    /// True when the font maps the character to a glyph other than glyph 0.
    [[nodiscard]] bool has(char32_t c) const;
    /// The shaper's view of the face at its default instance, unscaled (font units). Read-only.
    [[nodiscard]] hb_font_t* font() const { return font_; }
    [[nodiscard]] hb_face_t* hb_face() const { return face_; }
    /// A number no other face of this process ever has; caches key on it.
    [[nodiscard]] std::uint64_t serial() const { return serial_; }

    std::string family;                                ///< as the source named it
    std::optional<std::pair<float, float>> wght_axis;  ///< the font's own "wght" axis (min, max)
    Bytes data;                                        ///< the sfnt bytes
    FaceWeight weight;                                 ///< as the source declared it
    std::optional<std::pair<float, float>> typo;       ///< OS/2 typographic ascender, minus descender
    std::uint32_t index = 0;                           ///< index inside a collection
    float units_per_em = 1000;
    float ascent = 0;   ///< font units above the baseline
    float descent = 0;  ///< font units below the baseline, positive
    bool italic = false;

  private:
    Face() = default;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    std::uint64_t serial_ = 0;
};

using FacePtr = std::shared_ptr<const Face>;

}  // namespace kavro_text::fonts::face
