#include <kavro_core/json.h>
#include <kavro_run/search.h>

namespace kavro_run::search {

bool is_web_clip(const kavro_core::model::Visual& visual) {
    const auto source = kavro_core::json::str_of(visual.extra, "source");
    if (!source) return false;
    if (*source == "youtube" || *source == "dailymotion") return true;
    return *source == "web" && visual.kind != "image";
}

}  // namespace kavro_run::search
