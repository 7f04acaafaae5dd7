#include "kavro_core/restore_points.h"

#include "kavro_core/history.h"
#include "kavro_core/json_schema.h"
#include "kavro_core/project_file.h"
#include "kavro_core/restore_voice.h"
#include "kavro_core/store.h"
#include "kavro_core/validate.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace kavro_core::restore_points {

namespace {

fs::path kept_copy(const fs::path& project_folder, std::string_view id) {
    return project_folder / "restore" / fmt::format("{}.json", id);
}

// "2025-03-04T10-20-30-123Z" → "2025-03-04T10:20:30.123Z".
std::string time_of_point(std::string_view id) {
    std::string at(id);
    at[13] = ':';
    at[16] = ':';
    at[19] = '.';
    return at;
}

double duration_of(const json::Value& document) {
    if (!document.is_object()) return 0;
    return json::num_of(document.get_object(), "duration").value_or(0);
}

// The same project apart from when it was written: the store writes a document as validation cleans it (the
// defaults it fills in) and sets both times as it writes. Numbers are compared by their value, since writers differ
// in their form (the editor writes a cut's start 0 that the run wrote 0.0).
bool same_project(const json::Value& a, const json::Value& b) {
    const auto cleaned = [](const json::Value& document) -> std::optional<json::Value> {
        auto valid = validate::validate(document);
        if (!valid) return document.is_object() ? std::optional(document) : std::nullopt;
        json::Object o = valid->take_data();
        o.erase("createdAt");
        o.erase("updatedAt");
        return json::Value(std::move(o));
    };
    const auto x = cleaned(a);
    const auto y = cleaned(b);
    return x && y && json_schema::same(*x, *y);
}

// The copies the store kept before its saves, with their documents (none for one that can't be read).
std::vector<std::pair<Point, std::optional<json::Value>>> kept_copies(const fs::path& project_folder) {
    std::vector<std::pair<Point, std::optional<json::Value>>> out;
    std::error_code ec;
    for (fs::directory_iterator it(project_folder / "restore", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (name.size() != 29 || !name.ends_with(".json") || !store::is_point_id(name.substr(0, 24))) continue;
        Point p;
        p.id = name.substr(0, 24);
        p.at = time_of_point(p.id);
        auto document = project_file::read(it->path());
        p.readable = document && document->is_object();
        if (p.readable) {
            p.clips = history::count_clips(*document);
            p.duration = duration_of(*document);
        } else {
            document.reset();
        }
        p.kept_for = std::string(p.readable && p.clips == 0 && p.duration <= 0 ? BEFORE_THE_VIDEO : BEFORE_A_SAVE);
        out.emplace_back(std::move(p), std::move(document));
    }
    return out;
}

}  // namespace

bool is_history_step(std::string_view id) { return history::is_step_id(id) && !store::is_point_id(id); }

std::string kept_for(const std::vector<std::string>& labels) {
    if (labels.empty()) return "Saved in the editor";
    if (labels.size() == 1) return labels.front();
    const std::size_t more = labels.size() - 1;
    return fmt::format("{} and {} more edit{}", labels.back(), more, more == 1 ? "" : "s");
}

Points list(const fs::path& project_folder) {
    Points out;
    const auto file = project_file::read(project_folder / "project.json");
    if (file) out.now = std::pair{history::count_clips(*file), duration_of(*file)};
    for (const auto& step : history::list(project_folder)) {
        out.points.push_back(Point{step.id, step.at, kept_for(step.labels), true, step.clips, step.duration});
    }
    auto copies = kept_copies(project_folder);
    for (const auto& [point, document] : copies) out.points.push_back(point);
    for (auto& point : out.points) {
        const auto voice = kept_voice(project_folder, point.id);
        // A point whose own file is gone still gives its voiceover back when another file of it is kept.
        point.voice_kept = voice && (fsx::mark_of(*voice) || voice_for(project_folder, point.id) == VoiceBack::Same);
    }
    out.voice_now = fsx::mark_of(project_folder / "voiceover.wav").has_value();
    // Both kinds of time are RFC 3339 in UTC with milliseconds: their text sorts as the times do.
    std::stable_sort(out.points.begin(), out.points.end(), [](const Point& a, const Point& b) { return a.at > b.at; });
    if (!file) return out;
    // The point the file is the same as. Of the history only its current version can be: every other one was left
    // by a later save or a revert. The current version is the one a restore or a revert put in place, so it is
    // named before any copy of the same content (the store's copy of a video kept before a later one replaced it);
    // else the newest copy that is the same.
    const auto current = history::current(project_folder);
    if (current) {
        const auto kept = history::read(project_folder, *current);
        if (kept && same_project(*kept, *file)) {
            out.open_now = *current;
            return out;
        }
    }
    std::string open_at;
    for (const auto& [point, kept] : copies) {
        if (kept && same_project(*kept, *file) && (!out.open_now || point.at > open_at)) {
            out.open_now = point.id;
            open_at = point.at;
        }
    }
    return out;
}

void put_version(model::Project& project, model::Project version) {
    version.id = std::move(project.id);
    version.name = std::move(project.name);
    version.created_at = std::move(project.created_at);
    version.updated_at = std::move(project.updated_at);
    project = std::move(version);
}

std::optional<json::Value> read(const fs::path& project_folder, std::string_view id) {
    if (store::is_point_id(id)) {
        auto document = project_file::read(kept_copy(project_folder, id));
        if (!document || !document->is_object()) return std::nullopt;
        return document;
    }
    return history::read(project_folder, id);
}

}  // namespace kavro_core::restore_points
