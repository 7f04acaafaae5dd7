// What a cut or a layer shows (`Visual`): its reading and writing and the kept keys the model reads of it.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model/shared_value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::model {

// ---- Visual -----------------------------------------------------------------------------------

/// What a cut or a layer shows: a picture, footage or a drawn graphic. Sources, paths, sizes and the
/// graphic description travel in `extra`.
struct Visual {
    std::string id;
    std::string kind;  ///< "image" (pictures and drawn graphics) or "video" (footage)
    json::Kept extra;

    bool operator==(const Visual&) const = default;
};

/// A cut's visual, or none, held as shared immutable storage (`SharedValue`): copying a cut copies a pointer and one
/// count, not the visual's texts and kept keys, and a visual keeps its identity (`shares`) while the rest of the cut
/// changes. Reads like a `std::optional<Visual>`; a change goes through `edit()`, `emplace` or an assignment, and
/// `edit()` first copies the visual when another holder shares it. A reference from `edit()` stays valid until the
/// holder is next copied or assigned.
///
/// A visual may be read from several threads at once; changing one is for its owner only.
class SharedVisual {
  public:
    SharedVisual() = default;
    // Implicit, so that a cut's visual is set from a visual or an optional one as before.
    SharedVisual(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
    SharedVisual(Visual v)           // NOLINT(google-explicit-constructor)
        : held_(std::move(v)) {}
    SharedVisual(std::optional<Visual> v) {  // NOLINT(google-explicit-constructor)
        if (v) held_.emplace(std::move(*v));
    }

    [[nodiscard]] bool has_value() const { return held_.held() != nullptr; }
    explicit operator bool() const { return has_value(); }
    /// The visual, read only; null when there is none.
    [[nodiscard]] const Visual* get() const { return held_.held(); }
    [[nodiscard]] const Visual& operator*() const { return *held_.held(); }
    [[nodiscard]] const Visual* operator->() const { return held_.held(); }
    /// The visual; throws `std::bad_optional_access` when there is none.
    [[nodiscard]] const Visual& value() const {
        if (!has_value()) throw std::bad_optional_access();
        return *held_.held();
    }
    /// A plain copy, for code that keeps an optional visual of its own.
    [[nodiscard]] std::optional<Visual> copy() const {
        return has_value() ? std::optional<Visual>(*get()) : std::nullopt;
    }
    // Implicit, so that an optional visual is set from a cut's as before (it copies the visual).
    operator std::optional<Visual>() const { return copy(); }  // NOLINT(google-explicit-constructor)

    /// The visual to change in place (there must be one); copied first when another holder shares it.
    [[nodiscard]] Visual& edit() { return held_.edit(); }
    template <class... Args>
    Visual& emplace(Args&&... args) {
        return held_.emplace(std::forward<Args>(args)...);
    }
    void reset() { held_.reset(); }

    /// Whether both hold the same stored visual (or both none).
    [[nodiscard]] bool shares(const SharedVisual& other) const { return held_.shares(other.held_); }
    /// Asks the processor for the count of the stored visual ahead of a copy, which changes it. Only a hint.
    [[gnu::always_inline]] void fetch_ahead() const { held_.fetch_ahead(); }

    friend bool operator==(const SharedVisual& a, const SharedVisual& b) {
        return a.has_value() == b.has_value() && a.held_ == b.held_;
    }
    friend bool operator==(const SharedVisual& a, const std::optional<Visual>& b) {
        return a.has_value() == b.has_value() && (!b || *a.get() == *b);
    }
    friend bool operator==(const SharedVisual& a, const Visual& b) { return a.has_value() && *a.get() == b; }
    friend bool operator==(const SharedVisual& a, std::nullopt_t) { return !a.has_value(); }

  private:
    SharedValue<Visual> held_;  // holds nothing when there is no visual
};

[[nodiscard]] json::Read<Visual> read_visual(json::Object&& o);
/// A required visual: anything but an object fails expecting "struct Visual".
[[nodiscard]] json::Read<Visual> read_visual(json::Value&& v);
/// An optional visual: `null` gives none.
[[nodiscard]] json::Read<std::optional<Visual>> read_optional_visual(json::Value&& v);
/// Reads one visual from the text of a JSON object; a repeated "id" or "kind" fails as a duplicate field.
[[nodiscard]] json::Read<Visual> read_visual_text(std::string_view text);

[[nodiscard]] json::Object write_visual(const Visual& v, json::Storage sp = {});
[[nodiscard]] json::Value write_optional_visual(const std::optional<Visual>& v, json::Storage sp = {});
[[nodiscard]] json::Value write_optional_visual(const SharedVisual& v, json::Storage sp = {});
[[nodiscard]] json::Array write_visuals(const std::vector<Visual>& list);
[[nodiscard]] json::Array write_visual_lists(const std::vector<std::vector<Visual>>& lists);

/// The "kind" text of the visual's "graphic" object, viewed in place; none when absent or not text.
[[nodiscard]] std::optional<std::string_view> graphic_kind(const Visual& v);
/// The "kind" text of a graphic value (a visual's "graphic", or one with keyed values applied); none when it is not
/// an object or its kind is absent or not text.
[[nodiscard]] std::optional<std::string_view> graphic_kind_of(const json::Value& graphic);
/// The visual's kept "graphic" value of any form, viewed in place; null when it has none.
[[nodiscard]] const json::Value* graphic(const Visual& v);
/// Whether the visual's "graphic" object says an animated sticker plays once ("play": "once") rather than looping.
[[nodiscard]] bool plays_once(const Visual& v);

// Kept keys of a visual that the model reads.
inline constexpr std::string_view GRAPHIC = "graphic";
inline constexpr std::string_view CREATOR_NAME = "creatorName";
inline constexpr std::string_view LOCAL_PATH = "localPath";
inline constexpr std::string_view LINKED_PATH = "linkedPath";
inline constexpr std::string_view WIDTH = "width";
inline constexpr std::string_view HEIGHT = "height";

/// Texts the visual keeps, viewed in place; none when absent or not text. The name of whoever made the picture,
/// its file inside the project folder, and the file elsewhere on this computer that it stands for.
[[nodiscard]] std::optional<std::string_view> creator_name(const Visual& v);
[[nodiscard]] std::optional<std::string_view> local_path(const Visual& v);
[[nodiscard]] std::optional<std::string_view> linked_path(const Visual& v);
/// The picture's pixel size as the visual keeps it ("width", "height"); each none when absent or not a number.
[[nodiscard]] std::pair<std::optional<double>, std::optional<double>> stored_size(const Visual& v);
/// Numbers a video's visual keeps of its footage: its frame rate ("frameRate") and its length in seconds
/// ("durationSeconds"); none when absent or not a number.
[[nodiscard]] std::optional<double> stored_frame_rate(const Visual& v);
[[nodiscard]] std::optional<double> stored_duration(const Visual& v);
/// Where the visual's file comes from, as it keeps it ("source": "local" for a file of the project folder); none
/// when absent or not text.
[[nodiscard]] std::optional<std::string_view> source(const Visual& v);
/// The title the visual keeps ("title"), viewed in place; none when absent or not text.
[[nodiscard]] std::optional<std::string_view> title(const Visual& v);

}  // namespace kavro_core::model
