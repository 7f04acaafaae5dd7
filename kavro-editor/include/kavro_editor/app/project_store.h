#pragma once
// The program's project store: the store interface the editing session saves through, made over a projects root,
// and the name rule of projects.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/editor/edit/project_store.h"

namespace kavro_editor::app {

using editor::edit::DiskSpace;
using editor::edit::Duplicated;
using editor::edit::ImportReport;
using editor::edit::NewProject;
using editor::edit::Opened;
using editor::edit::ProjectStore;
using editor::edit::ReadFiles;
using editor::edit::StoreError;
using editor::edit::StoreResult;
using editor::edit::Summary;
using editor::edit::Trashed;
using editor::edit::Unlisted;
using editor::edit::Version;

/// Appends what `part` read to `into`, part by part.
void append(ReadFiles& into, ReadFiles part);

/// The store and shelf of the program over `root`.
[[nodiscard]] std::shared_ptr<ProjectStore> open_store(const std::filesystem::path& root);

/// The name rule of projects: trimmed of white space, 1 to 100 UTF-16 units; none otherwise.
[[nodiscard]] std::optional<std::string> checked_name(std::string_view name);

}  // namespace kavro_editor::app
