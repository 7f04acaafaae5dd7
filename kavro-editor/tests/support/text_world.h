// A text world of the test fonts whose library holds two text motions: an "in" Fade and a "loop" Pulse.
#pragma once

#include <memory>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_text/live.h"
#include "support/dejavu_book.h"

namespace support {

inline std::shared_ptr<const kavro_text::live::TextWorld> world_with_motions() {
    kavro_core::library::Library library;
    for (
        const std::string_view text : {
            R"({"kind":"animation","name":"Fade","appId":"anim:text:in-fade","data":{"motion":{"id":"in-fade",)"
            R"("phase":"in","name":"Fade","duration":0.5,"keyframes":[{"at":0,"pose":{"opacity":0}},{"at":1,"pose":{"opacity":1}}]}}})",
            R"({"kind":"animation","name":"Pulse","appId":"anim:text:loop-pulse","data":{"motion":{"id":"loop-pulse",)"
            R"("phase":"loop","name":"Pulse","period":1,"props":{"scale":{"amp":0.05}}}}})",
            R"({"kind":"animation","name":"Fade out","appId":"anim:text:out-fade","data":{"motion":{"id":"out-fade",)"
            R"("phase":"out","name":"Fade out","duration":0.5,"keyframes":[{"at":0,"pose":{"opacity":1}},)"
            R"({"at":1,"pose":{"opacity":0}}]}}})",
        }) {
        if (auto item = kavro_core::library::kept_item_of(*kavro_core::json::parse(text))) {
            library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
        }
    }
    return std::make_shared<const kavro_text::live::TextWorld>(
        kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), library));
}

}  // namespace support
