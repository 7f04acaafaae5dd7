// Export file names: the cleaned base name and the set of output paths that overwrites nothing.
#include "kavro_export/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace kavro_export::settings {

namespace {

bool kept_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return false;
    return std::isalnum(u) != 0 || std::string_view(" _.()-").find(c) != std::string_view::npos;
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

}  // namespace

std::string export_base_name(std::string_view name) {
    std::string last = std::filesystem::path(std::string(name)).filename().string();
    if (last == "." || last == "..") last.clear();

    std::string out;
    bool in_run = false;
    for (char c : last) {
        if (kept_char(c)) {
            out.push_back(c);
            in_run = false;
        } else if (!in_run) {
            out.push_back('_');
            in_run = true;
        }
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
    out = first == std::string::npos ? std::string() : out.substr(first, end - first + 1);
    if (out.size() > 120) out.resize(120);
    out.erase(0, out.find_first_not_of(" ."));
    if (out.empty()) return "Kavro video";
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
