#include <kavro_core/json.h>
#include <kavro_run/search.h>

namespace kavro_run::search {

bool is_web_clip(const kavro_core::model::Visual& visual) {
    return visual.kind == "video" && kavro_core::json::str_of(visual.extra, "source") == "web";
}

}  // namespace kavro_run::search
