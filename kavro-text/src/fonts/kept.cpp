#include "kavro_text/fonts/kept.h"

#include "kavro_text/fonts/own.h"
#include "kavro_text/fonts/source.h"

#include <kavro_core/edits/live_text.h>
#include <kavro_core/project_fonts.h>
#include <kavro_core/title_recipe.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace kavro_text::fonts::kept {

namespace {

namespace json = boost::json;
namespace fs = std::filesystem;

std::string kept_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void kept_add(std::vector<std::string>& out, std::vector<std::string>& keys, std::string_view family) {
    if (family.empty()) return;
    std::string key = kept_lower(family);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    keys.push_back(std::move(key));
    out.emplace_back(family);
}

std::string_view kept_text(const json::object& o, std::string_view key) {
    const json::value* v = o.if_contains(key);
    return v != nullptr && v->is_string() ? std::string_view(v->get_string()) : std::string_view{};
}

// The project's file of a store entry: "media/fonts/" and the store's own file name, when the entry names one.
std::optional<std::string> kept_file(const json::object& entry) {
    const auto file = own::file_of(fs::path("/"), entry);
    if (!file) return std::nullopt;
    return "media/fonts/" + file->filename().string();
}

}  // namespace

std::vector<std::string> used_families(const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers) {
    std::vector<std::string> out, keys;
    for (const auto& o : layers) {
        const json::value* recipe = kavro_core::edits::live_text::title_recipe(o);
        if (recipe == nullptr) continue;
        const auto parts = kavro_core::title_recipe::parts_of(*recipe);
        kept_add(out, keys, parts.font_family.value_or(""));
        if (const json::array* spans = parts.spans != nullptr ? parts.spans->if_array() : nullptr) {
            for (const auto& s : *spans) {
                if (s.is_object())
                    kept_add(out, keys, kavro_core::title_recipe::span_font(s.get_object()).value_or(""));
            }
        }
    }
    return out;
}

json::array project_fonts_for(const std::vector<std::string>& families, const std::vector<json::object>& store,
                              const json::array& previous) {
    json::array out;
    std::vector<std::string> listed;
    for (const auto& family : families) {
        if (out.size() == MOST_FAMILIES) break;
        const std::string key = kept_lower(family);
        if (std::find(listed.begin(), listed.end(), key) != listed.end()) continue;
        json::array faces;
        std::string_view name;
        for (const auto& e : store) {
            if (faces.size() == MOST_FACES) break;
            if (kept_lower(kept_text(e, "family")) != key) continue;
            const auto file = kept_file(e);
            if (!file) continue;
            if (name.empty()) name = kept_text(e, "family");
            const json::value* weight = e.if_contains("weight");
            const json::value* style = e.if_contains("style");
            const std::string_view format = kept_text(e, "format");
            faces.push_back(json::object{{"file", *file},
                                         {"weight", weight != nullptr ? *weight : json::value(nullptr)},
                                         {"style", style != nullptr ? *style : json::value(nullptr)},
                                         {"format", format.empty() ? std::string_view("ttf") : format}});
        }
        if (!faces.empty()) {
            out.push_back(json::object{{"family", name}, {"faces", std::move(faces)}});
            listed.push_back(key);
            continue;
        }
        for (const auto& p : previous) {
            if (p.is_object() && kept_lower(kept_text(p.get_object(), "family")) == key) {
                out.push_back(p);
                listed.push_back(key);
                break;
            }
        }
    }
    return out;
}

bool sync(const fs::path& project, const fs::path& own_folder,
          const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers, kavro_core::json::Kept& project_keys) {
    if (own_folder.empty()) return false;
    const json::value* stored = kavro_core::project_fonts::stored(project_keys);
    const json::array previous = stored != nullptr && stored->is_array() ? stored->get_array() : json::array{};
    const auto families = used_families(layers);
    if (families.empty() && previous.empty()) return false;
    json::array next = project_fonts_for(families, own::list_own_fonts(own_folder), previous);
    if (next == previous && stored != nullptr) return false;
    if (next.empty()) {
        return kavro_core::json::remove(project_keys, "fonts");
    }
    for (const auto& entry : next) {
        const json::array* faces = kavro_core::project_fonts::faces_of(entry);
        if (faces == nullptr) continue;
        for (const auto& face : *faces) {
            const std::string_view file =
                face.is_object() ? kavro_core::project_fonts::face_of(face.get_object()).file.value_or("") : "";
            // Only names this module makes are copied: a hand-edited list cannot point a copy outside the project.
            if (!file.starts_with("media/fonts/") || file.find("..") != std::string_view::npos ||
                file.find('/', 12) != std::string_view::npos) {
                continue;
            }
            const fs::path target = project / std::string(file);
            std::error_code ec;
            if (fs::exists(target, ec)) continue;
            fs::create_directories(target.parent_path(), ec);
            fs::copy_file(own_folder / target.filename(), target, ec);
        }
    }
    kavro_core::json::set(project_keys, "fonts", std::move(next));
    return true;
}

std::shared_ptr<const live::TextWorld> with_project_fonts(std::shared_ptr<const live::TextWorld> world,
                                                          const fs::path& project, const json::value& fonts) {
    if (!world || !world->fonts || !fonts.is_array() || fonts.get_array().empty()) return world;
    auto book = std::make_shared<book::FontBook>(*world->fonts);
    if (source::load_project_fonts(*book, project, fonts) == 0) return world;
    auto next = std::make_shared<live::TextWorld>(*world);
    next->fonts = std::move(book);
    return next;
}

}  // namespace kavro_text::fonts::kept
