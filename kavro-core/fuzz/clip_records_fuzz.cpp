// Arbitrary text as the kept keys of a clip, through the readers of the records edits keep there: a cut's
// transition, a layer's multicam record and a made visual's links. A record that reads must write and read back
// the same.
#include "kavro_core/edits/multicam.h"
#include "kavro_core/edits/reverse.h"
#include "kavro_core/edits/transitions.h"

#include <cstdint>
#include <cstdlib>

using namespace kavro_core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto tree = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tree || !tree->is_object()) return 0;
    const json::Object& kept = tree->get_object();

    model::Item cut;
    cut.extra = kept;
    if (auto t = edits::transitions::CutTransition::of(cut)) {
        // A stored length is always a tenth within the bounds; a type of unknown form clears instead.
        if (auto set = edits::transitions::with_transition(cut, *t)) {
            if (auto again = edits::transitions::CutTransition::of(*set)) {
                if (again->length < edits::transitions::MIN_LENGTH || again->length > edits::transitions::MAX_LENGTH) {
                    std::abort();
                }
            }
        }
    }
    if (auto m = edits::multicam::multicam_of(kept)) {
        if (m->angles.size() < 2 || m->angles.size() > 9 || m->angle >= m->angles.size()) std::abort();
        const json::Kept written{{"multicam", edits::multicam::write_multicam(*m)}};
        if (edits::multicam::multicam_of(written) != m) std::abort();
    }
    const model::Visual visual{"v", "video", kept};
    if (auto original = edits::reverse::original_of(visual)) {
        const model::Visual made = edits::reverse::reversed_visual(visual, "r", "media/r.mp4", 3);
        if (edits::reverse::original_of(made) != original) std::abort();
    }
    return 0;
}
