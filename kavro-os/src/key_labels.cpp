// Key labels as this desktop writes them: the part of the key names that needs no window toolkit, so that
// layers without a window (the command table, the key settings) share it.
#include <string>
#include <string_view>
#include <utility>

#include "kavro_os/key_names.h"

namespace kavro_os::keys {
namespace {

// The label of a combination's key name.
std::string key_label(std::string_view name) {
    if (name.starts_with("Key") && name.size() > 3) {
        return std::string(name.substr(3));
    }
    if (name.starts_with("Digit") && name.size() > 5) {
        return std::string(name.substr(5));
    }
    static constexpr std::pair<std::string_view, std::string_view> LABELS[] = {
        {"Enter", "Enter"},    {"Escape", "Esc"},
        {"Delete", "Delete"},  {"Backspace", "Backspace"},
        {"ArrowLeft", "←"},    {"ArrowRight", "→"},
        {"ArrowUp", "↑"},      {"ArrowDown", "↓"},
        {"PageUp", "Page Up"}, {"PageDown", "Page Down"},
        {"Equal", "+"},        {"Minus", "−"},
        {"Quote", "'"},        {"Comma", ","},
        {"Period", "."},       {"Slash", "/"},
        {"Backslash", "\\"},   {"Semicolon", ";"},
        {"Backquote", "~"},    {"BracketLeft", "["},
        {"BracketRight", "]"},
    };
    for (const auto& [from, to] : LABELS) {
        if (name == from) {
            return std::string(to);
        }
    }
    return std::string(name);
}

}  // namespace

std::string label_of(std::string_view combo) {
    bool alt = false;
    bool shift = false;
    bool mod = false;
    std::string_view rest = combo;
    for (auto plus = rest.find('+'); plus != std::string_view::npos && plus + 1 < rest.size(); plus = rest.find('+')) {
        const auto part = rest.substr(0, plus);
        alt = alt || part == "Alt";
        shift = shift || part == "Shift";
        mod = mod || part == "Mod";
        rest = rest.substr(plus + 1);
    }
    std::string out;
#if defined(__APPLE__)
    // macOS shows the modifier glyphs in its own order, Option, Shift, then Command, with no "+", and glyphs for
    // the keys that have one.
    if (alt) {
        out += "\u2325";
    }
    if (shift) {
        out += "\u21E7";
    }
    if (mod) {
        out += "\u2318";
    }
    static constexpr std::pair<std::string_view, std::string_view> GLYPHS[] = {
        {"Backspace", "\u232B"}, {"Delete", "\u2326"}, {"Escape", "\u238B"}, {"Enter", "\u21A9"}};
    for (const auto& [name, glyph] : GLYPHS) {
        if (rest == name) {
            return out + std::string(glyph);
        }
    }
#else
    // Linux names the modifiers in words: Shift, then Ctrl for Mod, then Alt, each followed by "+".
    if (shift) {
        out += "Shift+";
    }
    if (mod) {
        out += "Ctrl+";
    }
    if (alt) {
        out += "Alt+";
    }
#endif
    return out + key_label(rest);
}

}  // namespace kavro_os::keys
