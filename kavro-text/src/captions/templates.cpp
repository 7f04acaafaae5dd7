#include "kavro_text/captions/templates.h"

#include "kavro_core/json.h"
#include "kavro_os/fs.h"

#include <boost/json.hpp>

#include <algorithm>

namespace kavro_text::captions::templates {
namespace {

namespace js = boost::json;
using namespace types;

CaptionTemplate make_plain() {
    CaptionTemplate t;
    t.id = "plain";
    t.name = "Plain";
    t.about = "White words";
    t.text.font_family = "Montserrat";
    t.text.font_weight = 800;
    t.text.size_vmin = 6;
    t.text.word_spacing_em = 0.08;
    t.text.line_height = 1.15;
    t.text.fill = "#FFFFFF";
    t.text.stroke = TextStroke{"#000000", 0.08};
    t.layout = paging::plain_layout();
    t.position.wide = Place{82, 80, std::nullopt};
    t.position.tall = Place{66, 86, std::nullopt};
    return t;
}

}  // namespace

const TemplatePtr& plain_template() {
    static const TemplatePtr plain = std::make_shared<const CaptionTemplate>(make_plain());
    return plain;
}

std::optional<CaptionTemplate> caption_template_of(std::string_view app_id, const js::value& data) {
    const auto* o = data.if_object();
    const auto* t = o != nullptr ? o->if_contains("template") : nullptr;
    const auto* tpl = t != nullptr ? t->if_object() : nullptr;
    if (tpl == nullptr) return std::nullopt;
    const auto* id = tpl->if_contains("id");
    if (id == nullptr || !id->is_string() || id->get_string() != app_id) return std::nullopt;
    for (const char* key : {"text", "layout", "position"}) {
        const auto* m = tpl->if_contains(key);
        if (m == nullptr || !m->is_object()) return std::nullopt;
    }
    return read_template(*t);
}

CaptionLibrary CaptionLibrary::of(const std::vector<ItemRef>& items) {
    CaptionLibrary lib;
    for (const ItemRef& item : items) {
        if (item.kind == "animation" && item.app_id && item.data != nullptr &&
            item.app_id->starts_with(anims::ANIM_ITEM_PREFIX)) {
            if (auto def = anims::anim_def_of(*item.app_id, *item.data))
                lib.anims_.insert_or_assign(def->id, std::move(*def));
            continue;
        }
        if (item.kind != "caption" || item.origin != "builtin" || !item.app_id || item.data == nullptr) continue;
        auto t = caption_template_of(*item.app_id, *item.data);
        if (!t) continue;
        auto shared = std::make_shared<const CaptionTemplate>(std::move(*t));
        lib.by_id_[shared->id] = shared;
        lib.templates_.push_back(std::move(shared));
    }
    return lib;
}

CaptionLibrary CaptionLibrary::from_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<js::value> data;
    std::vector<std::string> ids;
    for (const auto& f : files) {
        const auto text = kavro_os::read_all(f.string());
        if (!text) continue;
        auto v = kavro_core::json::parse(*text);
        if (!v) continue;
        data.push_back(std::move(*v));
        ids.push_back(f.stem().string());
    }
    std::vector<ItemRef> items;
    for (std::size_t i = 0; i < data.size(); ++i)
        items.push_back(ItemRef{std::string_view(ids[i]).starts_with(anims::ANIM_ITEM_PREFIX) ? "animation" : "caption",
                                ids[i], "builtin", &data[i], std::string_view(ids[i])});
    return of(items);
}

const TemplatePtr& CaptionLibrary::find(std::string_view id) const {
    const auto it = by_id_.find(std::string(id));
    return it != by_id_.end() ? it->second : plain_template();
}

}  // namespace kavro_text::captions::templates
