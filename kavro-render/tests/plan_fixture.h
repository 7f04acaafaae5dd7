// A small hand-made project, a host with files and the frame size for the frame planner's tests and benchmarks.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"
#include "kavro_render/plan/planner.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavro_render::test {

namespace json = kavro_core::json;

/// The frame size the planner tests plan at.
inline constexpr std::uint32_t FRAME_W = 1920, FRAME_H = 1080;

/// A picture source of a file.
inline plan::Source picture_source(std::string path) {
    return plan::Source{plan::PictureSource{plan::Path{std::move(path)}}};
}

/// A host that knows the files of the visuals whose ids it was given, with their sizes.
class FakeMedia final : public plan::Media {
  public:
    struct File {
        std::string path;
        std::optional<plan::Pair> size;
    };
    std::map<std::string, File> files;                                                 ///< by visual id
    std::map<std::string, std::shared_ptr<const colour::lut::Lut>, std::less<>> luts;  ///< by filter id
    int file_calls = 0;

    void add(std::string id, std::string path, std::optional<plan::Pair> size = std::nullopt) {
        files[std::move(id)] = {std::move(path), size};
    }
    std::optional<std::filesystem::path> file(const kavro_core::model::Visual& visual) override {
        ++file_calls;
        auto it = files.find(visual.id);
        if (it == files.end()) return std::nullopt;
        return std::filesystem::path(it->second.path);
    }
    std::optional<plan::Pair> size(const std::filesystem::path& path, const kavro_core::model::Visual&) override {
        for (const auto& [id, f] : files) {
            if (f.path == path.string()) return f.size;
        }
        return std::nullopt;
    }
    std::shared_ptr<const colour::lut::Lut> lut(std::string_view id) override {
        auto it = luts.find(id);
        return it == luts.end() ? nullptr : it->second;
    }
};

/// A project being put together for a test: cuts, overlays, effect clips and the canvas option.
struct Project {
    plan::Items items;
    plan::Overlays overlays;
    plan::EffectClips effects;
    std::optional<json::Value> canvas;
    double duration = 0;

    [[nodiscard]] plan::PlanDoc doc() const {
        return plan::PlanDoc{items, overlays, effects, canvas ? &*canvas : nullptr, duration};
    }
};

/// A visual of a kind with an id, and more keys from a JSON object text.
inline kavro_core::model::Visual visual(std::string id, std::string kind, std::string_view more = "{}") {
    kavro_core::model::Visual v;
    v.id = std::move(id);
    v.kind = std::move(kind);
    auto extra = json::parse(more);
    if (extra && extra->is_object()) v.extra = extra->get_object();
    return v;
}

/// A main-track cut from `start` to `end` showing a visual, with kept keys from a JSON object text.
inline kavro_core::model::Item cut(double start, double end, std::optional<kavro_core::model::Visual> v,
                                   std::string_view extra = "{}") {
    kavro_core::model::Item item;
    item.start = start;
    item.end = end;
    item.edit_shot().visual = std::move(v);
    auto e = json::parse(extra);
    if (e && e->is_object()) item.extra = e->get_object();
    return item;
}

inline kavro_core::overlays::Overlay overlay(std::string id, std::uint64_t lane, double start, double end,
                                             kavro_core::model::Visual v, std::string_view extra = "{}") {
    kavro_core::overlays::Overlay o;
    o.id = std::move(id);
    o.lane = lane;
    o.start = start;
    o.end = end;
    o.visual = std::move(v);
    auto e = json::parse(extra);
    if (e && e->is_object()) o.extra = e->get_object();
    return o;
}

}  // namespace kavro_render::test
