/*
 * Puts project reading and writing behind one interface, with the implementation picked at build
 * time by which kavro-core headers are found. `folder_store` hands out either `CoreStore`, which
 * forwards to kavro-core and turns its errors and history steps into the application's types, or
 * `FolderStore`, which works on `project.json` in a folder named after the project id. In
 * `FolderStore` a document passes the id check and the validator on its way in and on its way out,
 * and reaches the disk through `replace_file`. Failures come back as a `StoreError` holding a code
 * and a message.
 */
#include "kavro_editor/app/project_store.h"

#include <unistd.h>

#include <fstream>

#include "kavro_os/folders.h"

// The full project store of kavro-core is used as soon as it is part of the tree; until then projects are read
// and written here directly, without backups or version history.
#if __has_include("kavro_core/store.h") && __has_include("kavro_core/history.h")
#define KAVRO_HAS_CORE_STORE 1
#include "kavro_core/history.h"
#include "kavro_core/store.h"
#else
#define KAVRO_HAS_CORE_STORE 0
#endif

namespace kavro_editor::app {
namespace fs = std::filesystem;
namespace json = kavro_core::json;
namespace {

StoreError make(std::string_view code, std::string message) { return {std::string(code), std::move(message)}; }

// Replaces the file through a temporary one beside it, so that a reader sees the old or the new document.
bool replace_file(const fs::path& target, std::string_view bytes) {
    // The temporary file sits in the target's own folder because a rename replaces a file in one
    // step only within one filesystem. The process id keeps two running processes apart: process
    // 4242 writes `project.json.4242.tmp`.
    const fs::path tmp = fs::path(target.string() + "." + std::to_string(::getpid()) + ".tmp");
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Without the flush, bytes still in the buffer could fail to be written after the test
        // below had passed. A failed open shows in that same test, since the stream keeps its
        // error state.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    // When the rename fails the old document is still in place, so only the temporary file is
    // removed.
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

class FolderStore final : public ProjectStore {
public:
    explicit FolderStore(fs::path root) : root_(std::move(root)) {}

    const fs::path& root() const override { return root_; }

    tl::expected<Opened, StoreError> open(std::string_view id) override {
        // Checked before the id becomes part of a path: an id such as `../x` would otherwise lead
        // out of the root.
        if (!is_project_id(id)) {
            return tl::make_unexpected(make("invalid-project", "That project id is not valid."));
        }
        const auto text = kavro_os::folders::read_text(root_ / id / "project.json");
        if (!text) {
            return tl::make_unexpected(make("project-not-found", "That project no longer exists."));
        }
        auto doc = json::parse(*text);
        // Text that does not parse is handed on as a null value, so the validator words the
        // refusal for broken JSON as well.
        auto valid = kavro_core::validate::validate(doc ? *doc : json::Value(nullptr));
        if (!valid) {
            return tl::make_unexpected(make("project-invalid", valid.error()));
        }
        // A folder `b` copied by hand from `a` still holds the id `a` and is refused here.
        if (valid->project.id != id) {
            return tl::make_unexpected(
                make("project-invalid", "This project file can't be opened: its id doesn't match its folder."));
        }
        return std::move(*valid);
    }

    tl::expected<void, StoreError> save(std::string_view id, const json::Value& document) override {
        const fs::path path = root_ / id / "project.json";
        std::error_code ec;
        // The id test comes first, so an invalid id never reaches the disk. Saving needs an
        // existing `project.json` and does not create a project.
        if (!is_project_id(id) || !fs::exists(path, ec)) {
            return tl::make_unexpected(make(
                "project-missing", "The project folder was moved or deleted. Open the project again from Home."));
        }
        auto valid = kavro_core::validate::validate(document);
        if (!valid) {
            return tl::make_unexpected(make("project-invalid", valid.error()));
        }
        if (valid->project.id != id) {
            return tl::make_unexpected(make("project-invalid", "The project id does not match."));
        }
        // A document the validator had to mend is refused, with the first repair as the reason,
        // whereas `open` accepts one and passes its repairs along.
        if (!valid->repairs.empty()) {
            return tl::make_unexpected(
                make("project-invalid", std::string("The project was not saved: ") +
                                            std::string(kavro_core::validate::note(valid->repairs[0]))));
        }
        // What is written is the validator's own data, not the document passed in.
        if (!replace_file(path, json::to_pretty(valid->data))) {
            return tl::make_unexpected(make("save-failed", "The project could not be written."));
        }
        return {};
    }

    // `read_for_editor` takes an empty list as a project seen for the first time.
    std::vector<Version> versions(const fs::path&) override { return {}; }

    std::optional<Version> record(const fs::path&, const std::vector<std::string>&, const json::Value&,
                                  std::chrono::system_clock::time_point) override {
        return std::nullopt;
    }

    std::optional<std::string> current_version(const fs::path&) override { return std::nullopt; }

private:
    fs::path root_;
};

#if KAVRO_HAS_CORE_STORE
// The project store of kavro-core with its backups, restore points and version history.
class CoreStore final : public ProjectStore {
public:
    explicit CoreStore(fs::path root) : store_(std::move(root), kavro_core::utc::system_clock()) {}

    const fs::path& root() const override { return store_.root(); }

    tl::expected<Opened, StoreError> open(std::string_view id) override {
        auto opened = store_.open(id);
        if (!opened) {
            return tl::make_unexpected(StoreError{opened.error().code, opened.error().message});
        }
        return std::move(*opened);
    }

    tl::expected<void, StoreError> save(std::string_view id, const json::Value& document) override {
        auto saved = store_.save(id, document);
        if (!saved) {
            return tl::make_unexpected(StoreError{saved.error().code, saved.error().message});
        }
        return {};
    }

    std::vector<Version> versions(const fs::path& folder) override {
        std::vector<Version> out;
        for (auto& step : kavro_core::history::list(folder)) {
            out.push_back({std::move(step.id), std::move(step.at), std::move(step.labels)});
        }
        return out;
    }

    std::optional<Version> record(const fs::path& folder, const std::vector<std::string>& labels,
                                  const json::Value& document, std::chrono::system_clock::time_point at) override {
        auto step = kavro_core::history::record(folder, labels, document, at);
        if (!step) {
            return std::nullopt;
        }
        return Version{std::move(step->id), std::move(step->at), std::move(step->labels)};
    }

    std::optional<std::string> current_version(const fs::path& folder) override {
        return kavro_core::history::current(folder);
    }

private:
    kavro_core::store::Store store_;
};
#endif

} // namespace

// The caller becomes the sole owner of the store.
std::unique_ptr<ProjectStore> folder_store(fs::path root) {
#if KAVRO_HAS_CORE_STORE
    return std::make_unique<CoreStore>(std::move(root));
#else
    return std::make_unique<FolderStore>(std::move(root));
#endif
}

// An id has 1 to 80 characters, starts with a lowercase ASCII letter or digit and may go on with
// hyphens: `a-1` passes, `-a`, `A1` and `a.b` do not. Dots and slashes are thus ruled out of
// folder names.
bool is_project_id(std::string_view id) {
    if (id.empty() || id.size() > 80) {
        return false;
    }
    auto lower_or_digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); };
    if (!lower_or_digit(id[0])) {
        return false;
    }
    // For a one-character id the rest is empty and the loop does not run.
    for (const char c : id.substr(1)) {
        if (!lower_or_digit(c) && c != '-') {
            return false;
        }
    }
    return true;
}

} // namespace kavro_editor::app
