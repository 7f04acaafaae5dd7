// Reading a project package into a new project folder.
#include "kavro_core/transfer.h"

#include "detail/text.h"
#include "kavro_core/fsx.h"
#include "kavro_core/names.h"
#include "kavro_core/project_file.h"
#include "kavro_core/text.h"
#include "kavro_core/validate.h"
#include "transfer/zip.h"

#include <fmt/format.h>
#include <zip.h>

#include <array>
#include <memory>
#include <set>

namespace kavro_core::transfer {

namespace {

constexpr std::size_t COPY_BUFFER = 1 << 20;
// Bounds the search for a free folder name; when all tries are taken, the import ends with
// import_no_name.
constexpr int ID_TRIES = 8;
// The top folders a package may hold, matched with case. The export walks the same four, so a
// change here has to be made there too.
constexpr std::array<std::string_view, 4> ENTRY_FOLDERS = {"media", "cache", "chats", "narration"};
// File-type bits of a Unix mode as stored in the high half of a ZIP entry's external attributes.
constexpr zip_uint32_t MODE_TYPE_MASK = 0170000;
constexpr zip_uint32_t MODE_SYMLINK = 0120000;

struct ArchiveCloser {
    // The archive is opened for reading, so it is discarded: that frees it without trying to write
    // anything back.
    void operator()(zip_t* za) const { zip_discard(za); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryFile = std::unique_ptr<zip_file_t, EntryCloser>;

store::StoreError damaged() { return store::errors::import_invalid("it is damaged"); }

bool is_segment_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// Keeps empty pieces, so "media//a" gives "media", "" and "a" and is_safe_entry can refuse it.
// There is at least one piece even for an empty name, which makes parts.front() valid there.
std::vector<std::string_view> split(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (true) {
        std::size_t j = name.find('/', i);
        parts.push_back(name.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
        if (j == std::string_view::npos) return parts;
        i = j + 1;
    }
}

// The high half of the attributes is a Unix mode only when the entry was made on a Unix system,
// hence the test of `system`. A mode of 0120777 masks to 0120000 and is a link.
bool is_link(zip_t* za, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & MODE_TYPE_MASK) == MODE_SYMLINK;
}

/// Copies one entry's data into a new file, checking it against the declared size.
Result<void> copy_entry(zip_file_t* entry, std::uint64_t declared, const fs::path& target, std::vector<char>& buf) {
    if (!kavro_os::make_folders(target.parent_path())) return tl::make_unexpected(damaged());
    auto file = kavro_os::NewFile::create(target);
    if (!file) return tl::make_unexpected(damaged());
    std::uint64_t copied = 0;
    for (;;) {
        // Reads until the end is reported instead of stopping at the declared size, because the
        // checksum is compared when the data runs out.
        zip_int64_t n = zip_fread(entry, buf.data(), buf.size());
        if (n < 0) return tl::make_unexpected(damaged());  // a read error or a wrong CRC-32
        if (n == 0) break;
        copied += static_cast<std::uint64_t>(n);
        // Tested before writing, so an entry that unpacks to more than it declared stops within
        // one buffer instead of filling the disk.
        if (copied > declared) return tl::make_unexpected(damaged());
        if (!file->write(std::string_view(buf.data(), static_cast<std::size_t>(n)))) {
            return tl::make_unexpected(damaged());
        }
    }
    if (copied != declared || !file->close()) return tl::make_unexpected(damaged());
    return {};
}

/// Checks and writes every entry into `work`.
Result<void> unpack(zip_t* za, const fs::path& work, std::uint64_t package_bytes) {
    zip_int64_t count = zip_get_num_entries(za, 0);
    // Limits the unpacked size relative to the package size. The floor lets a small package expand
    // by more than the ratio.
    std::uint64_t ratio_limit = std::max(RATIO_FLOOR_BYTES, package_bytes * MAX_RATIO);
    std::uint64_t total = 0;
    std::set<std::string> seen;  // names compared without case: some file systems do the same
    std::vector<char> buf(COPY_BUFFER);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        EntryFile entry(zip_fopen_index(za, index, 0));
        zip_stat_t st;
        zip_stat_init(&st);
        if (!entry || zip_stat_index(za, index, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 ||
            (st.valid & ZIP_STAT_SIZE) == 0) {
            return tl::make_unexpected(damaged());
        }
        std::string_view name = st.name;
        // Must come before any path is built from the name: it rules out "..", absolute paths and
        // links, so the target below stays inside `work`.
        if (!is_safe_entry(name) || is_link(za, index)) return tl::make_unexpected(store::errors::import_outside());
        // A size above the cap is replaced by the cap plus one instead of being added, so a
        // declared size near the 64-bit limit cannot wrap the total round to a small number.
        total = st.size > MAX_EXPANDED_BYTES ? MAX_EXPANDED_BYTES + 1 : total + st.size;
        // Folder entries are checked but not created or recorded as seen; copy_entry makes the
        // folders its files need.
        if (name.ends_with('/')) continue;
        if (total > MAX_EXPANDED_BYTES || total > ratio_limit) {
            return tl::make_unexpected(store::errors::import_invalid("it is too large"));
        }
        if (!seen.insert(kavro_core::detail::ascii_lower(name)).second) return tl::make_unexpected(damaged());
        fs::path target = work;
        for (auto part : split(name)) target /= part;
        if (auto c = copy_entry(entry.get(), st.size, target, buf); !c) return c;
    }
    return {};
}

// Looks at the path itself without following a link, so a dangling link also counts as taken.
bool exists_at(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

/// Gives every chat of the package a new id that belongs to the new project.
Result<void> move_chats(const fs::path& chats, std::string_view project_id) {
    // The names are collected before anything changes, because the new files go into the same
    // folder and the iteration could otherwise meet them.
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(chats, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->path().filename().native().ends_with(".json")) files.push_back(it->path());
    }
    for (const auto& file : files) {
        auto chat = fsx::read_json(file);
        std::error_code ignored;
        // Removed before the content is looked at, so a chat that cannot be read or is not an
        // object is dropped from the new project and does not fail the import.
        fs::remove(file, ignored);
        if (!chat || !chat->is_object()) continue;
        std::string chat_id = fmt::format("chat-{}", fresh_chat_id());
        json::Object& o = chat->get_object();
        json::set(o, "id", json::Value(chat_id));
        json::set(o, "projectId", json::Value(project_id));
        if (auto w = fsx::atomic_write(chats / fmt::format("{}.json", chat_id), json::to_text(*chat)); !w) {
            return tl::make_unexpected(store::errors::import_failed(w.error().text));
        }
    }
    return {};
}

// Does the work inside `work` and moves it into place as its last step, so a failure before then
// leaves no half-made project under its final name. import_project creates `work` and removes it
// on failure.
Result<Imported> import_body(const fs::path& package, const fs::path& root, const fs::path& work) {
    int open_error = 0;
    Archive za(zip_open(package.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &open_error));
    if (!za) return tl::make_unexpected(store::errors::import_invalid("it could not be read"));
    zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0) return tl::make_unexpected(store::errors::import_invalid("it could not be read"));
    if (static_cast<std::uint64_t>(count) > MAX_ENTRIES) {
        return tl::make_unexpected(store::errors::import_invalid("it holds too many files"));
    }
    auto mark = fsx::mark_of(package);
    if (auto u = unpack(za.get(), work, mark ? mark->len : 0); !u) return tl::make_unexpected(u.error());
    // The archive is finished with here and is closed before the unpacked project is read and
    // moved.
    za.reset();

    auto doc = project_file::read(work / "project.json");
    auto valid = validate::validate(doc ? std::move(*doc) : json::Value(nullptr), validate::Origin::Text);
    if (!valid) return tl::make_unexpected(store::errors::import_invalid("its project could not be read"));

    // The project's name and id are read from the document: the typed project is not needed.
    Imported out{"", std::string(json::str_of(valid->data(), "name").value_or("")), false};
    const std::string own_id(json::str_of(valid->data(), "id").value_or(""));
    // The package's own id is kept if it is well formed and free under `root`. Otherwise, as when
    // the same package is imported twice, the project gets a new id made from its name and random
    // hex.
    if (validate::is_project_id(own_id) && !exists_at(root / own_id)) {
        out.id = own_id;
    } else {
        for (int i = 0; i < ID_TRIES && out.id.empty(); ++i) {
            std::string candidate =
                kavro_core::text::utf16_prefix(fmt::format("{}-{}", names::slugify(out.name), fsx::random_hex(3)), 80);
            if (!exists_at(root / candidate)) out.id = candidate;
        }
        if (out.id.empty()) return tl::make_unexpected(store::errors::import_no_name());
        out.id_changed = true;
        // The new id has to reach project.json and the chats before the rename below, since the
        // folder name, the document and each chat's projectId must agree.
        json::set(valid->data(), "id", json::Value(out.id));
        auto text = json::to_pretty(json::Value(valid->take_data()));
        if (auto w = fsx::atomic_write(work / "project.json", text); !w) {
            return tl::make_unexpected(store::errors::import_failed(w.error().text));
        }
        if (auto c = move_chats(work / "chats", out.id); !c) return tl::make_unexpected(c.error());
    }
    for (const char* sub : {"media", "cache", "chats", "exports"}) {
        if (auto m = kavro_os::make_folders(work / sub); !m) {
            return tl::make_unexpected(store::errors::import_failed(m.error().text));
        }
    }
    std::error_code ec;
    // Both paths lie under `root`, so this is a rename within one folder and not a copy.
    fs::rename(work, root / out.id, ec);
    if (ec) return tl::make_unexpected(store::errors::import_failed(kavro_os::os_error(ec).text));
    return out;
}

}  // namespace

namespace detail {

std::string zip_open_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace detail

// The one rule for names in a package, used by the export as well, so that it does not pack files
// the import would refuse. A file may have up to four segments and a folder three:
// "media/a/b/c.mp4" passes, "media/a/b/c/" does not.
bool is_safe_entry(std::string_view name) {
    if (name.empty()) return false;
    bool folder = name.back() == '/';
    std::string_view path = folder ? name.substr(0, name.size() - 1) : name;
    auto parts = split(path);
    for (auto part : parts) {
        if (part == "." || part == "..") return false;
    }
    if (!folder && (name == "project.json" || name == "voiceover.wav")) return true;
    if (std::find(ENTRY_FOLDERS.begin(), ENTRY_FOLDERS.end(), parts.front()) == ENTRY_FOLDERS.end()) return false;
    if (parts.size() > (folder ? 3u : 4u)) return false;
    // The character set leaves out backslashes, colons and non-ASCII letters, and a leading dot,
    // underscore or dash is refused, so hidden names do not pass.
    for (auto part : parts) {
        if (part.empty() || part.size() > 151) return false;
        char first = part.front();
        if (first == '.' || first == '_' || first == '-') return false;
        if (!std::all_of(part.begin(), part.end(), is_segment_char)) return false;
    }
    return true;
}

// Maps 12 random bytes onto 36 characters by remainder: a byte of 40 gives index 4, the letter
// "e".
std::string fresh_chat_id() {
    static constexpr std::string_view ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::array<std::byte, 12> bytes{};
    kavro_os::random_bytes(bytes);
    std::string out;
    for (std::byte b : bytes) out.push_back(ALPHABET[std::to_integer<unsigned>(b) % ALPHABET.size()]);
    return out;
}

Result<Imported> import_project(const fs::path& package, const fs::path& root) {
    if (auto m = kavro_os::make_folders(root); !m)
        return tl::make_unexpected(store::errors::import_root_failed(m.error()));
    // Placed inside `root` so that the final rename does not cross file systems; the random part
    // and the process id keep imports running at once apart.
    fs::path work = root / fmt::format(".import-{}-{}", fsx::random_hex(3), kavro_os::process_id());
    std::error_code ec;
    fs::remove_all(work, ec);
    // create_directory returns false without an error when the folder already exists, so that case
    // is reported as file_exists instead of unpacking into a folder that is not new.
    if (!fs::create_directory(work, ec) || ec) {
        return tl::make_unexpected(store::errors::import_root_failed(
            kavro_os::os_error(ec ? ec : std::make_error_code(std::errc::file_exists))));
    }
    auto result = import_body(package, root, work);
    // On success the folder has already been renamed, so there is something to remove only after a
    // failure.
    if (!result) fs::remove_all(work, ec);
    return result;
}

}  // namespace kavro_core::transfer
