#include "kavro_core/store/errors.h"

#include <fmt/format.h>

namespace kavro_core::store::errors {

namespace {
StoreError make(std::string_view code, std::string message) {
    return StoreError{std::string(code), std::move(message)};
}
}  // namespace

StoreError invalid_project() { return make("invalid-project", "That project id is not valid."); }
StoreError pick_a_project() { return make("invalid-project", "Pick a project."); }
StoreError not_found() { return make("project-not-found", "That project no longer exists."); }
StoreError folder_moved() {
    return make("project-missing", "The project folder was moved or deleted. Open the project again from Home.");
}
StoreError gone() { return make("project-missing", "That project is gone or can\u2019t be read."); }
StoreError export_missing() { return make("project-missing", "The project folder was moved or deleted."); }
StoreError invalid(std::string reason) { return make("project-invalid", std::move(reason)); }
StoreError open_id_mismatch() {
    return make("project-invalid", "This project file can't be opened: its id doesn't match its folder.");
}
StoreError save_id_mismatch() { return make("project-invalid", "The project id does not match."); }
StoreError not_saved(std::string_view repair_note) {
    return make("project-invalid", fmt::format("The project was not saved: {}", repair_note));
}
StoreError conflict() {
    return make("project-conflict",
                "This project was changed in another window. Open it again before making more changes.");
}
StoreError save_failed(const kavro_os::IoError& e) { return make("save-failed", e.text); }
StoreError create_failed(const kavro_os::IoError& e) { return make("create-failed", e.text); }
StoreError shelf_failed(const kavro_os::IoError& e) { return make("shelf-failed", e.text); }
StoreError invalid_name() { return make("invalid-name", "Give the project a name (up to 100 characters)."); }
StoreError invalid_options() { return make("invalid-options", "That project can't be made."); }
StoreError invalid_path() { return make("invalid-path", "That project file path is not allowed."); }
StoreError restore_unreadable() { return make("restore-failed", "The project on the account could not be read."); }
StoreError restore_no_name() {
    return make("restore-failed", "A free name for the restored project could not be found. Try again.");
}
StoreError restore_failed(const kavro_os::IoError& e) {
    return make("restore-failed", fmt::format("The project could not be restored: {}", e.text));
}
StoreError restore_root_failed(const kavro_os::IoError& e) { return make("restore-failed", e.text); }
StoreError project_exists() {
    return make("project-exists", "A project with this name is already there \u2014 rename or delete it first.");
}
StoreError duplicate_failed() {
    return make("duplicate-failed", "The project could not be copied. Check the free space on the disk.");
}
StoreError import_invalid(std::string_view reason) {
    return make("import-invalid", fmt::format("This file is not a Kavro project ({}).", reason));
}
StoreError import_outside() {
    return make("import-invalid", "This project file can't be imported: it holds a file outside the project.");
}
StoreError import_root_failed(const kavro_os::IoError& e) { return make("import-failed", e.text); }
StoreError import_failed(std::string_view text) {
    return make("import-failed", fmt::format("The project could not be imported: {}", text));
}
StoreError import_no_name() {
    return make("import-failed", "A free name for the imported project could not be found. Try again.");
}
StoreError export_failed(std::string_view text) {
    return make("export-failed", fmt::format("The project could not be exported: {}", text));
}

}  // namespace kavro_core::store::errors
