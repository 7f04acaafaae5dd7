// Font files the tests draw with (Debian packages installed by scripts/deps) and a font book made of them.
#pragma once

#include "support/dejavu_book.h"

#include "kavro_os/fs.h"
#include "kavro_text/fonts/book.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kavro_text::test {

inline const std::string DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const std::string DEJAVU_SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::string DEJAVU_MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const std::string LOHIT = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";
inline const std::string WQY = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline const std::string EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
inline const std::string INTER = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    const std::string text = kavro_os::read_all(path).value_or(std::string{});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return {bytes, bytes + text.size()};
}

inline fonts::face::FacePtr load_face(const std::string& path, const std::string& family,
                                      fonts::face::FaceWeight weight = fonts::face::Fixed{400}, bool italic = false,
                                      std::uint32_t index = 0) {
    auto bytes = read_bytes(path);
    auto face = fonts::face::Face::create(bytes, index, family, weight, italic);
    EXPECT_TRUE(face.has_value()) << path << ": " << (face ? "" : face.error().message);
    return face ? *face : nullptr;
}

/// DejaVu Sans (400, 700) as "DejaVu Sans" and "sans-serif"; Lohit Devanagari, WenQuanYi Micro Hei and Noto
/// Color Emoji as fallbacks after it. Made once and shared read-only, as the program shares its book.
inline std::shared_ptr<const fonts::book::FontBook> test_book() {
    static const std::shared_ptr<const fonts::book::FontBook> shared = [] {
        auto book = std::make_shared<fonts::book::FontBook>();
        book->add(load_face(DEJAVU, "DejaVu Sans"));
        book->add(load_face(DEJAVU_BOLD, "DejaVu Sans", fonts::face::Fixed{700}));
        book->add(load_face(LOHIT, "Lohit Devanagari"));
        book->add(load_face(WQY, "WenQuanYi Micro Hei"));
        book->add(load_face(EMOJI, "Noto Color Emoji"));
        book->set_generic("sans-serif", "DejaVu Sans");
        book->add_fallback("DejaVu Sans");
        book->add_fallback("Lohit Devanagari");
        book->add_fallback("WenQuanYi Micro Hei");
        book->add_fallback("Noto Color Emoji");
        return std::shared_ptr<const fonts::book::FontBook>(book);
    }();
    return shared;
}

}  // namespace kavro_text::test
