// The typed project document: `Project`, `Options`, `Item` (a main-track cut), `Visual`, and the `Shown`
// read view shared by cuts and overlay layers.
//
// Every record keeps the keys it does not declare in `extra` and writes them back unchanged after its
// declared keys. Strict readers fail on the first member of the wrong JSON type, then on the first missing
// required member.
#pragma once

#include "kavro_core/caption_runs.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/json.h"
#include "kavro_core/lists.h"
#include "kavro_core/model/item.h"
#include "kavro_core/model/options.h"
#include "kavro_core/model/shared_value.h"
#include "kavro_core/model/visual.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavro_core::model {

/// The latest end a clip may have, in seconds: the editing rules' `OWN_LATEST_END`.
inline constexpr double LATEST_END = edit_rules::OWN_LATEST_END;

using json::num_of;
using json::str_of;

// ---- Shown: the read view of a timed clip -----------------------------------------------------

/// Read interface shared by a main-track cut and an overlay layer. Every operation is read-only and
/// allocates nothing.
class Shown {
  public:
    virtual ~Shown() = default;
    [[nodiscard]] virtual double start() const = 0;
    [[nodiscard]] virtual double end() const = 0;
    [[nodiscard]] virtual const Visual* visual() const = 0;
    [[nodiscard]] virtual double video_offset() const = 0;
    [[nodiscard]] virtual const json::Kept& extra() const = 0;

    /// The kept "off" is the JSON value true.
    [[nodiscard]] bool is_off() const { return json::flag_of(extra(), "off"); }
    /// The clip shows footage: its visual's kind is exactly "video".
    [[nodiscard]] bool is_clip() const {
        const Visual* v = visual();
        return v != nullptr && v->kind == "video";
    }
};

namespace detail {
inline const Visual* visual_ptr(const std::optional<Visual>& v) { return v ? &*v : nullptr; }
inline const Visual* visual_ptr(const Visual& v) { return &v; }

/// What a record shows: its own `visual` and `video_offset` members, or a cut's shot.
template <class Clip>
const Visual* visual_of(const Clip& clip) {
    return visual_ptr(clip.visual);
}
inline const Visual* visual_of(const Item& item) { return item.shot().visual.get(); }
template <class Clip>
double video_offset_of(const Clip& clip) {
    return clip.video_offset;
}
inline double video_offset_of(const Item& item) { return item.shot().video_offset; }
}  // namespace detail

/// `Shown` over a cut, or over any record with the members `start`, `end`, `visual`, `video_offset` and `extra`.
/// Holds a reference: the record must outlive the view.
template <class Clip>
class ShownOf final : public Shown {
  public:
    explicit ShownOf(const Clip& clip) : clip_(clip) {}
    double start() const override { return clip_.start; }
    double end() const override { return clip_.end; }
    const Visual* visual() const override { return detail::visual_of(clip_); }
    double video_offset() const override { return detail::video_offset_of(clip_); }
    const json::Kept& extra() const override { return clip_.extra; }

  private:
    const Clip& clip_;
};

/// The `Shown` view of a cut or a layer: `speed::rate_at(shown(item), t)`.
template <class Clip>
[[nodiscard]] ShownOf<Clip> shown(const Clip& clip) {
    return ShownOf<Clip>(clip);
}

/// Sets what a layer (any record with `visual` and `video_offset` members) shows and, when given, where in the
/// visual's footage it starts.
template <class Clip>
void show(Clip& clip, Visual visual, std::optional<double> video_offset = std::nullopt) {
    if (video_offset) clip.video_offset = *video_offset;
    clip.visual = std::move(visual);
}
/// `show` for a cut, which holds what it shows in one shared part: the part is copied first when another cut shares
/// it.
inline void show(Item& cut, Visual visual, std::optional<double> video_offset = std::nullopt) {
    Shot& shot = cut.edit_shot();
    if (video_offset) shot.video_offset = *video_offset;
    shot.visual = std::move(visual);
}

// ---- Project ----------------------------------------------------------------------------------

enum class Kind { Own, Lyric };

[[nodiscard]] json::Read<Kind> read_kind(const json::Value& v);
[[nodiscard]] std::string_view kind_text(Kind k);
/// Whether a project of `kind` plays its folder's "voiceover.wav" under the video: a lyric project or one of no kind
/// (a script video); an own-footage project has no voiceover file.
[[nodiscard]] inline bool plays_voiceover(std::optional<Kind> kind) { return !kind || *kind == Kind::Lyric; }

/// The saved project document. Everything other subsystems keep at the top level (overlays, music,
/// effects, markers, captions, timelines …) travels in `extra`.
struct Project {
    std::uint8_t schema_version = 0;
    std::optional<std::vector<std::string>> requires_;  ///< "requires"
    std::optional<Kind> kind;
    std::string id;
    std::string name;
    std::string created_at;
    std::string updated_at;
    std::string script;
    Options options;
    // Held shared: the document is copied for every save, and a script's word lists can be long.
    json::Shared<json::Array> phrases;
    json::Shared<json::Array> keywords;
    json::Shared<json::Array> words;
    json::Shared<json::Array> candidates_by_phrase;
    double seed = 0;
    lists::List<Item> items;
    double duration = 0;
    json::Kept extra;

    bool operator==(const Project&) const = default;
};

/// Whether the project is made of the user's own footage (its main track closes up and takes gaps).
[[nodiscard]] inline bool is_own(const Project& p) { return p.kind == Kind::Own; }

/// Reads a project, moving texts, lists and kept values out of the value.
[[nodiscard]] json::Read<Project> read_project(json::Value&& v);
[[nodiscard]] json::Read<Project> read_project(json::Object&& o);
/// Reads a project from a borrowed document, copying only what the project keeps (into the default heap).
[[nodiscard]] json::Read<Project> read_project(const json::Object& o);
/// What a caller of `check_project` has checked already.
enum class Checked {
    Nothing,
    /// "items" is a list of entries that each read as a cut: validation's check of an entry asks more of it than
    /// reading one does. Only the list is then checked, not each entry again.
    Items,
};
/// Whether the document reads as a project, with the error `read_project` would give; nothing is copied.
[[nodiscard]] json::Read<void> check_project(const json::Object& o, Checked checked = Checked::Nothing);
/// Writes into `sp` when given, so that a caller can build the whole document in one resource.
[[nodiscard]] json::Object write_project(const Project& p, json::Storage sp = {});

/// "schemaVersion" as stored: the whole part of x when 1 <= x <= 255, else 0.
[[nodiscard]] std::uint8_t clamp_schema_version(double x);

}  // namespace kavro_core::model
