/*
 * Loads font files into immutable faces ready for shaping. Bytes are unpacked from WOFF or WOFF2
 * if needed, checked, read for metrics and the weight axis, and then wrapped in HarfBuzz objects
 * that the face owns. Those objects point into the font bytes without copying them, so the face
 * also holds a share of the buffer. Failures in unpacking or checking come back as error values
 * before any HarfBuzz object exists.
 */
#include "kavro_text/fonts/face.h"

#include "detail/serial.h"
#include "fonts/sfnt.h"
#include "fonts/woff.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cstring>

namespace kavro_text::fonts::face {
namespace {

TextError as_text_error(std::string message) { return TextError{std::move(message)}; }

}  // namespace

std::pair<float, float> weight_bounds(const FaceWeight& w) {
    if (const auto* f = std::get_if<Fixed>(&w)) {
        return {f->weight, f->weight};
    }
    const auto& r = std::get<Range>(w);
    // A range written backwards counts as its minimum alone, so clamping never sees lo above hi.
    if (!(r.min <= r.max)) {
        return {r.min, r.min};
    }
    return {r.min, r.max};
}

// Only the first four bytes decide the route. Data with neither WOFF signature is copied
// unchanged, and its validity is left to the check in from_sfnt.
tl::expected<std::vector<std::uint8_t>, TextError> sfnt_of(std::span<const std::uint8_t> file) {
    if (file.size() < 4) {
        return tl::make_unexpected(TextError{"not a font"});
    }
    if (std::memcmp(file.data(), "wOFF", 4) == 0) {
        return woff::unpack_woff1(file).map_error(as_text_error);
    }
    if (std::memcmp(file.data(), "wOF2", 4) == 0) {
        return woff::unpack_woff2(file).map_error(as_text_error);
    }
    return std::vector<std::uint8_t>(file.begin(), file.end());
}

tl::expected<std::shared_ptr<const Face>, TextError> Face::create(std::span<const std::uint8_t> file,
                                                                  std::uint32_t index, std::string family,
                                                                  FaceWeight weight, bool italic) {
    auto sfnt = sfnt_of(file);
    if (!sfnt) {
        return tl::make_unexpected(sfnt.error());
    }
    // The face gets its own buffer here, so the caller's file bytes may be released after this
    // returns.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*sfnt));
    return from_sfnt(std::move(bytes), index, std::move(family), weight, italic);
}

// The buffer pointer must not be null. Tables other than head are optional, and their absence
// leaves the related fields at their defaults.
tl::expected<std::shared_ptr<const Face>, TextError> Face::from_sfnt(Bytes sfnt, std::uint32_t index,
                                                                     std::string family, FaceWeight weight,
                                                                     bool italic) {
    std::span<const std::uint8_t> d(*sfnt);
    if (auto why = sfnt::check(d, index)) {
        return tl::make_unexpected(TextError{"font: " + *why});
    }
    auto head = sfnt::table(d, index, "head");
    if (head.empty()) {
        return tl::make_unexpected(TextError{"head: missing table"});
    }
    // The head table is 54 bytes long, and the units-per-em value is read at offset 18.
    if (head.size() < 54) {
        return tl::make_unexpected(TextError{"head: out of bounds"});
    }
    std::shared_ptr<Face> f(new Face());
    f->units_per_em = sfnt::u16(head, 18);
    auto hhea = sfnt::table(d, index, "hhea");
    if (hhea.size() >= 36) {
        f->ascent = sfnt::i16(hhea, 4);
        // The file stores descent as negative below the baseline, while the field holds it as a
        // positive distance: -200 becomes 200.
        f->descent = -static_cast<float>(sfnt::i16(hhea, 6));
    }
    auto os2 = sfnt::table(d, index, "OS/2");
    // The OS/2 Windows metrics step in only when hhea gave zero for both values. They are unsigned
    // and already positive downwards, so no sign is flipped; 78 bytes are needed to read the last
    // one at offset 76.
    if (f->ascent == 0 && f->descent == 0 && os2.size() >= 78) {
        f->ascent = sfnt::u16(os2, 74);
        f->descent = sfnt::u16(os2, 76);
    }
    if (os2.size() >= 78) {
        float a = sfnt::i16(os2, 68);
        float dsc = sfnt::i16(os2, 70);
        // Two zeros count as no typographic metrics, so `typo` stays unset.
        if (a != 0 || dsc != 0) {
            f->typo = std::make_pair(a, -dsc);
        }
    }
    f->wght_axis = sfnt::wght_axis(sfnt::table(d, index, "fvar"));
    if (f->wght_axis && !(f->wght_axis->first <= f->wght_axis->second)) {
        f->wght_axis.reset();  // an axis written backwards cannot be clamped to; treat it as absent
    }

    // The blob neither copies the bytes nor frees them. Moving `sfnt` into `data` later moves only
    // the shared pointer, so the address given here stays valid.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(sfnt->data()), static_cast<unsigned>(sfnt->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    f->face_ = hb_face_create(blob, index);
    hb_blob_destroy(blob);  // the face keeps its own reference; the bytes live as long as `data`
    hb_face_make_immutable(f->face_);
    // A units-per-em the shaper would not accept (0, or beyond 16384) is replaced by the shaper's own
    // reading, so that every scale divides by the same positive number.
    if (f->units_per_em < 16 || f->units_per_em > 16384) {
        f->units_per_em = static_cast<float>(hb_face_get_upem(f->face_));
    }
    f->font_ = hb_font_create(f->face_);
    hb_font_make_immutable(f->font_);
    f->data = std::move(sfnt);
    f->family = std::move(family);
    f->weight = weight;
    f->italic = italic;
    f->index = index;
    f->serial_ = detail::next_serial();
    return std::shared_ptr<const Face>(std::move(f));
}

Face::~Face() {
    // The null checks allow for a face destroyed before its HarfBuzz objects were set. The font
    // holds its own reference to the face, so it is released first.
    if (font_) {
        hb_font_destroy(font_);
    }
    if (face_) {
        hb_face_destroy(face_);
    }
}

bool Face::has(char32_t c) const {
    hb_codepoint_t g = 0;
    // Glyph 0 is the missing-glyph box, so a character mapped to it counts as absent.
    return hb_font_get_nominal_glyph(font_, c, &g) && g != 0;
}

std::optional<std::string> Face::name_family(std::span<const std::uint8_t> bytes, std::uint32_t index) {
    if (sfnt::check(bytes, index)) {
        return std::nullopt;
    }
    // The caller's bytes are borrowed for this call only; the name is copied into a string before
    // the HarfBuzz face is destroyed.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, index);
    hb_blob_destroy(blob);
    unsigned count = 0;
    const hb_ot_name_entry_t* entries = hb_ot_name_list_names(face, &count);
    std::optional<std::string> result;
    // Name 16 is the typographic family and is tried first; name 1, the older family name, may
    // carry a style such as "Light" and serves only when 16 is missing.
    for (hb_ot_name_id_t id : {hb_ot_name_id_t(16), hb_ot_name_id_t(1)}) {
        const hb_ot_name_entry_t* first = nullptr;
        const hb_ot_name_entry_t* english = nullptr;
        for (unsigned i = 0; i < count; ++i) {
            if (entries[i].name_id != id) {
                continue;
            }
            if (!first) {
                first = &entries[i];
            }
            const char* lang = hb_language_to_string(entries[i].language);
            // Accepts "en" alone or followed by a hyphen, as in "en-us", so a longer language code
            // that merely starts with those letters does not match. Without an English entry, the
            // first one listed is used.
            if (!english && lang && std::strncmp(lang, "en", 2) == 0 && (lang[2] == 0 || lang[2] == '-')) {
                english = &entries[i];
            }
        }
        const hb_ot_name_entry_t* pick = english ? english : first;
        if (!pick) {
            continue;
        }
        unsigned size = 0;
        // Called without a buffer, this returns the length excluding the terminator, hence the
        // extra byte in `cap`. The second call sets `cap` to the length written, again without the
        // terminator.
        size = hb_ot_name_get_utf8(face, id, pick->language, nullptr, nullptr);
        std::string text(size, '\0');
        unsigned cap = size + 1;
        std::vector<char> buf(cap);
        hb_ot_name_get_utf8(face, id, pick->language, &cap, buf.data());
        text.assign(buf.data(), cap);
        result = std::move(text);
        break;
    }
    hb_face_destroy(face);
    return result;
}

}  // namespace kavro_text::fonts::face
