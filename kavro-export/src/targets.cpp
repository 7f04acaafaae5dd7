// Export file names: the cleaned base name and the set of output paths that overwrites nothing.
#include "kavro_export/settings.h"

#include "kavro_core/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace kavro_export::settings {

namespace {

// The most a base name keeps: characters as a person counts them, and bytes, so that the longest file of the set
// ("(999)", a caption language, " credits.txt") still fits the 255 bytes a file name holds.
constexpr std::size_t MOST_CHARACTERS = 120;
constexpr std::size_t MOST_BYTES = 200;

// What a file name can't hold, or must not show: the folder separator, NUL and the other control characters, the
// line and paragraph separators and the characters that turn the text around it (a name would read backwards).
bool replaced(char32_t c) {
    return c == U'/' || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           kavro_core::utf8::steers_direction(c);
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

bool reserved(std::string_view name) {
    const std::string l = lower(name);
    if (l == "con" || l == "prn" || l == "aux" || l == "nul") return true;
    return l.size() == 4 && (l.starts_with("com") || l.starts_with("lpt")) && l[3] >= '1' && l[3] <= '9';
}

bool taken(const std::filesystem::path& p) {
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(p, ec);
    return st.type() != std::filesystem::file_type::not_found && st.type() != std::filesystem::file_type::none;
}

// The first `MOST_CHARACTERS` characters of well-formed `text`, fewer where they would pass `MOST_BYTES`.
std::string_view most_of(std::string_view text) {
    std::string_view out = kavro_core::utf8::first(text, MOST_CHARACTERS);
    while (out.size() > MOST_BYTES) {
        out = kavro_core::utf8::first(out, kavro_core::utf8::count(out) - 1);
    }
    return out;
}

}  // namespace

std::string export_base_name(std::string_view name) {
    // Every letter of any script (and emoji) is kept; a byte that starts no character is replaced too.
    std::string out;
    bool in_run = false;
    bool kept_any = false;
    for (std::size_t at = 0; at < name.size();) {
        const auto d = kavro_core::utf8::decode(name, at);
        const bool broken = d.c == 0xFFFD && d.next - at == 1;
        if (broken || replaced(d.c)) {
            if (!in_run) out.push_back('_');
            in_run = true;
        } else {
            out += name.substr(at, d.next - at);
            in_run = false;
            kept_any = true;
        }
        at = d.next;
    }
    const std::string l = lower(out);
    for (std::string_view ext : {".mp4", ".mov", ".webm", ".wav", ".m4a", ".mp3", ".flac", ".gif"}) {
        if (l.ends_with(ext)) {
            out.resize(out.size() - ext.size());
            break;
        }
    }
    const auto first = out.find_first_not_of(' ');
    const auto end = out.find_last_not_of(' ');
    out = first == std::string::npos ? std::string() : std::string(most_of(out.substr(first, end - first + 1)));
    out.erase(0, out.find_first_not_of(" ."));
    // A name of nothing a file name can hold is as good as none.
    if (out.empty() || !kept_any) return "Kavro video";
    if (reserved(out)) out.push_back('_');
    return out;
}

Targets targets_with(const std::filesystem::path& folder, std::string_view name,
                     std::optional<std::string_view> video_ext, std::optional<std::string_view> sound_ext,
                     const std::vector<std::string>& stills, std::optional<std::string_view> captions_ext,
                     const std::vector<std::pair<std::string, std::string>>& languages, bool gif) {
    const std::string base = export_base_name(name);
    const bool main_file = video_ext.has_value() || sound_ext.has_value();
    for (int i = 0; i < 1000; ++i) {
        Targets t;
        t.name = i == 0 ? base : fmt::format("{}({})", base, i);
        auto file = [&](std::string_view tail) { return folder / (t.name + std::string(tail)); };
        if (video_ext) t.video = file(fmt::format(".{}", *video_ext));
        if (sound_ext) t.sound = file(fmt::format(".{}", *sound_ext));
        for (const auto& label : stills) t.stills.push_back(file(fmt::format(" {}.png", label)));
        if (captions_ext && main_file) t.captions = file(fmt::format(".{}", *captions_ext));
        if (main_file)
            for (const auto& [code, format] : languages)
                t.languages.emplace_back(code, file(fmt::format(".{}.{}", code, format)));
        if (gif) t.gif = file(".gif");

        bool clash = (t.gif && taken(*t.gif)) || (t.captions && taken(*t.captions)) || (t.video && taken(*t.video)) ||
                     (t.sound && taken(*t.sound));
        clash = clash || std::any_of(t.stills.begin(), t.stills.end(), taken) ||
                std::any_of(t.languages.begin(), t.languages.end(), [](const auto& l) { return taken(l.second); });
        if (!clash) return t;
    }
    Targets none;
    none.name = base;
    return none;
}

}  // namespace kavro_export::settings
