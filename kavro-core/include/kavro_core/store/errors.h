// Failures of the project store, the shelf and the project package: a fixed kebab-case code for logs and tests
// and one plain sentence to show. Callers show `message`, never parse it, and may branch on `code`.
#pragma once

#include <kavro_os/fs.h>
#include <tl/expected.hpp>

#include <string>
#include <string_view>

namespace kavro_core::store {

struct StoreError {
    std::string code;
    std::string message;
    bool operator==(const StoreError&) const = default;
};

template <class T>
using Result = tl::expected<T, StoreError>;

namespace errors {

// "invalid-project"
[[nodiscard]] StoreError invalid_project();  ///< "That project id is not valid."
[[nodiscard]] StoreError pick_a_project();   ///< trash operations given no id or more than 500
// "project-not-found", "project-missing"
[[nodiscard]] StoreError not_found();       ///< open: no project.json
[[nodiscard]] StoreError folder_moved();    ///< save, rename, write_asset: no project.json
[[nodiscard]] StoreError gone();            ///< trash and duplicate
[[nodiscard]] StoreError export_missing();  ///< package export
// "project-invalid"
[[nodiscard]] StoreError invalid(std::string reason);  ///< the validation's refusal
[[nodiscard]] StoreError open_id_mismatch();
[[nodiscard]] StoreError save_id_mismatch();
[[nodiscard]] StoreError not_saved(std::string_view repair_note);
// "project-conflict"
[[nodiscard]] StoreError conflict();
// "save-failed", "create-failed", "shelf-failed": the system's error text
[[nodiscard]] StoreError save_failed(const kavro_os::IoError& e);
[[nodiscard]] StoreError create_failed(const kavro_os::IoError& e);
[[nodiscard]] StoreError shelf_failed(const kavro_os::IoError& e);
// names, options, paths
[[nodiscard]] StoreError invalid_name();
[[nodiscard]] StoreError invalid_options();
[[nodiscard]] StoreError invalid_path();
// "restore-failed"
[[nodiscard]] StoreError restore_unreadable();
[[nodiscard]] StoreError restore_no_name();
[[nodiscard]] StoreError restore_failed(const kavro_os::IoError& e);  ///< "The project could not be restored: {}"
[[nodiscard]] StoreError restore_root_failed(const kavro_os::IoError& e);
// shelf
[[nodiscard]] StoreError project_exists();
[[nodiscard]] StoreError duplicate_failed();
// project package
[[nodiscard]] StoreError import_invalid(std::string_view reason);  ///< "This file is not a Kavro project ({})."
[[nodiscard]] StoreError import_outside();
[[nodiscard]] StoreError import_root_failed(const kavro_os::IoError& e);  ///< the bare error text
[[nodiscard]] StoreError import_failed(std::string_view text);            ///< "The project could not be imported: {}"
[[nodiscard]] StoreError import_no_name();
[[nodiscard]] StoreError export_failed(std::string_view text);  ///< "The project could not be exported: {}"

}  // namespace errors

}  // namespace kavro_core::store
