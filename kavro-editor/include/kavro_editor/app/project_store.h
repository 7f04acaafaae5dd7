#pragma once
// What the application asks of the project store and of a project's version history, behind one small interface:
// opening a project (validated), saving it, and listing and recording its saved versions.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/validate.h"

namespace kavro_editor::app {

/// A failure of the store: a fixed kebab-case code and the sentence to show.
struct StoreError {
    std::string code;
    std::string message;
    bool operator==(const StoreError&) const = default;
};

/// An opened project exactly as validation returned it.
using Opened = kavro_core::validate::Validated;

/// One saved version of a project.
struct Version {
    std::string id;
    std::string at;                  ///< RFC 3339 UTC time
    std::vector<std::string> labels; ///< the edits it holds, oldest first
    bool operator==(const Version&) const = default;
};

class ProjectStore {
public:
    virtual ~ProjectStore() = default;
    [[nodiscard]] virtual const std::filesystem::path& root() const = 0;
    /// Reads and validates the project `id`; the refusal of validation comes back as its sentence.
    [[nodiscard]] virtual tl::expected<Opened, StoreError> open(std::string_view id) = 0;
    /// Saves a document that validates unchanged.
    [[nodiscard]] virtual tl::expected<void, StoreError> save(std::string_view id,
                                                              const kavro_core::json::Value& document) = 0;
    /// The project's saved versions, newest first; empty when it has none or they cannot be read.
    [[nodiscard]] virtual std::vector<Version> versions(const std::filesystem::path& folder) = 0;
    /// Keeps `document` as a new current version; none when it could not be kept.
    [[nodiscard]] virtual std::optional<Version> record(const std::filesystem::path& folder,
                                                        const std::vector<std::string>& labels,
                                                        const kavro_core::json::Value& document,
                                                        std::chrono::system_clock::time_point at) = 0;
    /// The current version's id; none when there are no versions.
    [[nodiscard]] virtual std::optional<std::string> current_version(const std::filesystem::path& folder) = 0;
};

/// The store over a projects root: one folder per project id holding "project.json". Backups, restore points and
/// the version history come with the full project store; until then no version is kept.
[[nodiscard]] std::unique_ptr<ProjectStore> folder_store(std::filesystem::path root);

/// A project id: 1 to 80 characters, the first a digit or a–z, the others digits, a–z or "-".
[[nodiscard]] bool is_project_id(std::string_view id);

} // namespace kavro_editor::app
