// The open project in memory: the typed project, its cleaned edited lists and what is derived from it.
#pragma once

#include "kavro_core/edits/markers.h"
#include "kavro_core/effects.h"
#include "kavro_core/lines.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"
#include "kavro_core/transitions.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kavro_core::editor_doc {

/// A project held open. Built once by `make`; the editor changes the four edited lists and writes the
/// document back with `data`. The derived members are computed by `make` and never written back.
struct EditorDoc {
    model::Project project;  ///< still holds the stored "overlays", "music", "effects" and "markers"
    std::filesystem::path folder;

    // The edited lists, cleaned when the document was built.
    lists::List<overlays::Overlay> overlays;
    lists::List<music::MusicClip> music;
    lists::List<effects::EffectClip> effects;
    lists::List<edits::markers::Marker> markers;

    // Derived once from the script and the voiceover.
    lines::Words words;  ///< shared by copies
    std::vector<lines::ScriptPhrase> phrases;
    std::vector<lines::LineSpan> spans;
    std::set<std::uint64_t> line_starts;  ///< word positions at which a script line begins

    /// Transition windows by the index of the cut they lead into, read from the project's cuts.
    transitions::Windows windows;

    /// How many overlay, music and effect entries the load-time cleaning left out (markers not counted), and what it
    /// says of them and of the clips it kept but changed: `kept_clips::sentence(dropped, said)`.
    std::uint64_t dropped = 0;
    kept_clips::Said said;

    /// Builds the open document: cleans the four lists and derives words, phrases, spans and windows.
    [[nodiscard]] static EditorDoc make(model::Project project, std::filesystem::path folder);

    /// The whole project document as one JSON object, with "requires" and "schemaVersion" recomputed.
    [[nodiscard]] json::Value data() const;

    /// The frame shape text: the options' "frame" when present, else "9:16" for "portrait", else "16:9".
    [[nodiscard]] std::string frame() const;

    /// The project's frame rate: the options' "frameRate" when present and usable (finite, above zero), else 30.
    [[nodiscard]] double frame_rate() const;

    /// Points `windows` at the project's cuts, rate and duration as they are now; the editor calls it after every
    /// applied change.
    void refresh_windows();
};

}  // namespace kavro_core::editor_doc
