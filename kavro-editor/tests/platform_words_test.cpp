// The program's text on Linux names this desktop's things: no string of the sources outside the macOS-only
// branches (`#ifdef __APPLE__`) says Mac, Finder, iCloud or Keychain, or shows the macOS key glyphs; and "colour"
// is spelled one way. Tests,
// benchmarks and fuzz targets are left out: they hold such words on purpose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include <map>
#include <set>

#include "detail/fonts.h"
#include "harness.h"
#include "kavro_core/utf8.h"
#include "kavro_test/paths.h"

namespace {

namespace fs = std::filesystem;
namespace fonts = kavro_editor::fonts;

// The UTF-8 form of a code point.
std::string utf8(char32_t c) {
    std::string out;
    kavro_core::utf8::append(out, c);
    return out;
}

// The lines of `text` outside macOS-only preprocessor branches, the others blanked (so line numbers stay).
std::string outside_apple_branches(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::string out;
    // One entry per open #if: whether its current branch is macOS-only.
    std::vector<bool> apple;
    auto inside = [&] { return std::find(apple.begin(), apple.end(), true) != apple.end(); };
    while (std::getline(in, line)) {
        std::string t = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
        const bool directive = t.starts_with("#");
        if (directive && t.starts_with("#if")) {
            const bool mac = t.find("__APPLE__") != std::string::npos && t.find('!') == std::string::npos &&
                             !t.starts_with("#ifndef");
            apple.push_back(mac);
        } else if (directive && (t.starts_with("#else") || t.starts_with("#elif")) && !apple.empty()) {
            apple.back() = false;
        } else if (directive && t.starts_with("#endif") && !apple.empty()) {
            apple.pop_back();
        }
        out += (inside() || directive ? std::string() : line) + "\n";
    }
    return out;
}

struct Literal {
    int line;
    std::string text;  // escapes of code points decoded
};

// The string literals of C++ source text (comments skipped; raw strings read whole).
std::vector<Literal> literals(const std::string& s) {
    std::vector<Literal> out;
    int line = 1;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            --i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            for (std::size_t k = i; k < std::min(end, s.size()); ++k) line += s[k] == '\n' ? 1 : 0;
            i = end == std::string::npos ? s.size() : end + 1;
        } else if (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
            // A character literal (not a digit separator).
            for (++i; i < s.size() && s[i] != '\'' && s[i] != '\n'; ++i) {
                if (s[i] == '\\') ++i;
            }
        } else if (c == '"' && i > 0 && s[i - 1] == 'R') {
            const auto open = s.find('(', i);
            const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
            const auto end = s.find(close, open);
            const std::string body = s.substr(open + 1, end - open - 1);
            out.push_back({line, body});
            for (const char b : body) line += b == '\n' ? 1 : 0;
            i = end == std::string::npos ? s.size() : end + close.size() - 1;
        } else if (c == '"') {
            std::string text;
            for (++i; i < s.size() && s[i] != '"' && s[i] != '\n'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    const char e = s[++i];
                    const int digits = e == 'u' ? 4 : e == 'U' ? 8 : 0;
                    if (digits > 0 && i + static_cast<std::size_t>(digits) < s.size()) {
                        text += utf8(static_cast<char32_t>(std::stoul(s.substr(i + 1, digits), nullptr, 16)));
                        i += static_cast<std::size_t>(digits);
                    } else {
                        text += e;
                    }
                } else {
                    text += s[i];
                }
            }
            out.push_back({line, text});
        }
    }
    return out;
}

// What no Linux string may say: macOS's own names and the glyphs of its modifier keys.
const std::regex& mac_only() {
    static const std::regex r(
        "\\bMac('s)?\\b|\\bmacOS\\b|\\biCloud\\b|\\bFinder\\b|\\bKeychain\\b|\\bCmd\\b|"
        "\u2318|\u2325|\u21E7|\u2303");
    return r;
}

// The word "color" standing as a word of shown text (the British spelling is the program's); names of keys and
// types ("textColor", "Color(") are not words of text.
const std::regex& american_colour() {
    static const std::regex r("^Colors?$|(^|[ ])[Cc]olor(s|ed)?[ .,:]|[ ][Cc]olor(s|ed)?$");
    return r;
}

TEST(PlatformWords, TheCheckFindsMacWordsAndGlyphsOutsideMacBranches) {
    struct Case {
        std::string name;
        std::string source;
        std::size_t hits;
    };
    const std::vector<Case> cases = {
        {"a word", "auto t = \"This Mac's choice\";", 1},
        {"an escaped glyph", "auto t = \"\\u21e7\\u2325K keys\";", 1},
        {"a glyph as written", "auto t = \"\u2318K\";", 1},
        {"a raw string", "auto t = R\"x(Show in Finder)x\";", 1},
        {"a comment", "// the Mac's way\nauto t = \"Files\";", 0},
        {"a macOS branch", "#ifdef __APPLE__\nauto t = \"iCloud\";\n#else\nauto t = \"Files\";\n#endif", 0},
        {"the branch after it", "#if defined(__APPLE__)\nauto t = \"a\";\n#else\nauto t = \"Finder\";\n#endif", 1},
        {"a word inside another", "auto t = \"Machine, macro, Macintosh\";", 0},
        {"the other spelling", "auto t = \"Color space\";", 1},
        {"a key name", "auto t = \"textColor\"; auto u = \"Color({})\";", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t hits = 0;
        for (const auto& l : literals(outside_apple_branches(c.source))) {
            hits += std::regex_search(l.text, mac_only()) || std::regex_search(l.text, american_colour()) ? 1 : 0;
        }
        EXPECT_EQ(hits, c.hits);
    }
}

// Calls `each(file, literal)` for every string literal of the program's sources outside macOS-only branches;
// the number of files read.
template <class Each>
std::size_t each_literal(Each each) {
    const fs::path root = kavro_test::paths::SOURCE_ROOT;
    std::size_t files = 0;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || !(name.starts_with("kavro") || name.starts_with("vellumrig") || name == "entry")) {
            continue;
        }
        for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator(); ++it) {
            const std::string part = it->path().filename().string();
            if (it->is_directory() && (part == "tests" || part == "bench" || part == "fuzz" || part == "testing")) {
                it.disable_recursion_pending();
                continue;
            }
            const auto ext = it->path().extension();
            if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            ++files;
            for (const auto& l : literals(outside_apple_branches(text.str()))) {
                each(fs::relative(it->path(), root).string(), l);
            }
        }
    }
    return files;
}

TEST(PlatformWords, NoStringOfTheProgramSaysMacWordsOnLinux) {
    ASSERT_TRUE(fs::is_directory(fs::path(kavro_test::paths::SOURCE_ROOT) / "kavro-editor"));
    std::vector<std::string> found;
    const std::size_t files = each_literal([&](const std::string& file, const Literal& l) {
        // The family names of the emoji faces are names, not words of text, and so is the "color" key a tool's
        // caller sends (the MCP tools describe their keys by name).
        // A screen recording's keystrokes are drawn as the computer they were recorded on names them: a Mac's
        // chords keep their glyphs whatever computer plays the recording.
        if (file == "kavro-core/src/recording/keys.cpp") return;
        if (l.text == "Apple Color Emoji" || l.text.find("Noto Color Emoji") != std::string::npos ||
            l.text.find("color (#rrggbb)") != std::string::npos)
            return;
        if (std::regex_search(l.text, mac_only()) || std::regex_search(l.text, american_colour())) {
            found.push_back(file + ":" + std::to_string(l.line) + ": " + l.text.substr(0, 120));
        }
    });
    EXPECT_GT(files, 100u) << "the sources were found";
    std::string list;
    for (const auto& f : found) list += f + "\n";
    EXPECT_TRUE(found.empty()) << list;
}

// The symbols of the interface's own text (arrows, check marks, stars, dashes) are drawn from a face that has
// them, never as the stand-in mark of a missing glyph.
TEST(InterfaceText, EverySymbolOfTheProgramsTextIsInTheInterfaceFont) {
    kavro_os::window::Headless window(400, 300);
    harness::Scene scene(window);
    scene.step();
    scene.step();
    ASSERT_TRUE(kavro_editor::fonts::installed());
    const ImFont* font = kavro_editor::fonts::detail::font_for(kavro_editor::fonts::jk(500, 13));
    ASSERT_NE(font, nullptr);
    std::map<char32_t, std::string> missing;
    each_literal([&](const std::string& file, const Literal& l) {
        if (file.find("kavro-editor") != 0) return;
        const std::string& t = l.text;
        for (std::size_t i = 0; i < t.size();) {
            const auto b = static_cast<unsigned char>(t[i]);
            const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
            for (std::size_t k = 1; k < n && i + k < t.size(); ++k)
                c = (c << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
            i += n;
            // Symbols only: letters of other scripts come from the text faces of their languages.
            if (c >= 0x2000 && c <= 0x2BFF && font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) {
                missing.emplace(c, file + ":" + std::to_string(l.line));
            }
        }
    });
    std::string list;
    for (const auto& [c, where] : missing)
        list += fmt::format("U+{:04X} at {}\n", static_cast<std::uint32_t>(c), where);
    EXPECT_TRUE(missing.empty()) << list;
}

}  // namespace
