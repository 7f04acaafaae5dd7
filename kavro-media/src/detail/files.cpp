/*
 * Turns system error numbers into sentences for the user, and wraps the reading and writing of
 * whole files so that their failures come out the same way. Failures arrive as an error number, an
 * `IoError`, an `error_code` or a path kind, and are reduced to an error number that `file_error`
 * words by `Access`. `write_refusal` shares the refusal wording but names the folder it is given,
 * and answers only for errors that are refusals. Nothing is kept between calls.
 */
#include "detail/files.h"

#include "detail/text.h"

#include <kavro_core/utf8.h>
#include <kavro_os/path_kind.h>

#include <fmt/format.h>

#include <cerrno>
#include <climits>

namespace kavro_media::detail {

namespace {

// The file as a person knows it: its name (the whole path when it has none), quoted.
std::string named(const std::filesystem::path& file) {
    // The name goes through `lossy` and then `quotable` before it is put between the quotation
    // marks, as a file name need not be valid UTF-8.
    const auto name = file_name_of(file);
    return fmt::format("\u201c{}\u201d",
                       kavro_core::utf8::quotable(kavro_core::utf8::lossy(name.value_or(file.string()))));
}

// What a path that is no file names, in the words a person knows it by: the system's records tell it without
// opening it (a pipe opened for reading waits for a writer).
std::string not_regular_sentence(const std::filesystem::path& file, const std::string& name) {
    // With an error code passed in, a failing `status` doesn't throw; its type then matches none
    // of the cases and the general sentence is used. `status` follows links, so a link to a pipe
    // is described as a pipe.
    std::error_code ec;
    switch (std::filesystem::status(file, ec).type()) {
        case std::filesystem::file_type::fifo:
            return fmt::format(
                "{} is a pipe, which passes data from one program to another as it is made, not a file kept on a "
                "disk, so it was not read. Add the file the data is saved in instead.",
                name);
        case std::filesystem::file_type::socket:
            return fmt::format(
                "{} is a socket, which programs talk to each other through, not a file kept on a disk, so it was "
                "not read. Add the file itself instead.",
                name);
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character:
            return fmt::format(
                "{} is a device (a disk, a terminal or the like), not a file kept on a disk, so it was not read. "
                "Add a file instead.",
                name);
        default:
            return fmt::format("{} is not a file kept on a disk, so it was not read. Add a file instead.", name);
    }
}

// Too long a name: the file's own name, which a shorter folder can't help, or the path to it.
std::string too_long_sentence(const std::filesystem::path& file, const std::string& name) {
    // Both sizes count bytes on Linux, where NAME_MAX is 255: a name of 200 two-byte letters has
    // 400 and is too long by itself, wherever the file lies. With a shorter name the whole path
    // must be the cause, and moving the file helps.
    if (file.filename().native().size() > NAME_MAX) {
        return fmt::format(
            "The name of {} is longer than this computer can open. Give the file a shorter name, then try again.",
            name);
    }
    return fmt::format(
        "The path of {} is too long for this computer to open. Move it to a folder with a shorter path, then try "
        "again.",
        name);
}

// Has a sentence for every number: what isn't listed, such as EIO, gets the general one about the
// disk. The number alone picks the case, except for EINVAL and ENAMETOOLONG, where the path is
// looked at again to tell the causes apart.
std::string read_sentence(const std::filesystem::path& file, int errno_value) {
    const std::string name = named(file);
    switch (errno_value) {
        case ENOENT:
        // ENOTDIR means that a part of the path before the name is not a folder, so for the user
        // the file is just as gone as with ENOENT.
        case ENOTDIR:
            return fmt::format("{} is no longer on this computer. If it was moved, add it again from where it is now.",
                               name);
        case EACCES:
        case EPERM:
            return fmt::format(
                "Kavro isn\u2019t allowed to read {}. Allow it to be read, or add a copy of it, then try "
                "again.",
                name);
        case EISDIR:
            return fmt::format("{} is a folder, not a file. Add the files in it instead.", name);
        case EINVAL:  // a pipe, a socket or a device: what the reader refuses to open
            return not_regular_sentence(file, name);
        case EFBIG:
            return fmt::format("{} is too large to be read.", name);
        case ELOOP:
            return fmt::format(
                "{} is a link that leads round to itself, so there is no file to read. Add the file "
                "itself instead.",
                name);
        case ENAMETOOLONG:
            return too_long_sentence(file, name);
        default:
            return fmt::format("{} couldn\u2019t be read. Check that the disk it is on is connected, then try again.",
                               name);
    }
}

// What a refused write says, `where` naming the folder; none when the error is not a refusal.
std::optional<std::string> refusal_sentence(std::string_view where, int errno_value) {
    // `where` is put in as it stands, so a caller that passes a path has to quote it first, while
    // `write_sentence` passes plain words. EDQUOT, a used-up quota, is worded as a full disk
    // because making room is the remedy for both.
    switch (errno_value) {
        case ENOSPC:
        case EDQUOT:
            return fmt::format("The disk that holds {} is full. Make some room on it, then try again.", where);
        case EACCES:
        case EPERM:
        case EROFS:
            return fmt::format("Kavro may not write in {}.", where);
        default:
            return std::nullopt;
    }
}

// Unlike `refusal_sentence` this always gives a sentence, since `file_error` has to return one for
// any number.
std::string write_sentence(int errno_value) {
    return refusal_sentence("the project\u2019s folder", errno_value)
        .value_or("The file couldn\u2019t be saved in the project. Try again.");
}

}  // namespace

// ENOENT, 2 on Linux, is stored as -2. For a write, `file` doesn't enter the sentence.
MediaError file_error(const std::filesystem::path& file, int errno_value, Access access) {
    return MediaError{-errno_value,
                      access == Access::Read ? read_sentence(file, errno_value) : write_sentence(errno_value)};
}

std::optional<MediaError> not_a_file(const std::filesystem::path& file) {
    using kavro_os::PathKind;
    // Each kind is mapped to the error number that stands for it in `read_sentence`, so a path
    // refused here and a read that fails later give the same words. A new kind needs a number
    // which that function has a case for, or the user gets the general sentence about the disk.
    switch (kavro_os::path_kind(file).kind) {
        case PathKind::File:
            return std::nullopt;
        // An empty path is reported like a missing file, with ENOENT.
        case PathKind::Empty:
        case PathKind::Missing:
            return file_error(file, ENOENT, Access::Read);
        case PathKind::Folder:
            return file_error(file, EISDIR, Access::Read);
        case PathKind::Special:
        // A link to a pipe or device gets EINVAL too; `not_regular_sentence` then finds out what
        // the link leads to.
        case PathKind::LinkToSpecial:
            return file_error(file, EINVAL, Access::Read);
        case PathKind::LinkLoop:
            return file_error(file, ELOOP, Access::Read);
        case PathKind::LongName:
            return file_error(file, ENAMETOOLONG, Access::Read);
        case PathKind::Unreadable:
            return file_error(file, EACCES, Access::Read);
    }
    // Reached only by a kind that the switch doesn't list, which counts as no objection.
    return std::nullopt;
}

MediaError io_error(const std::filesystem::path& file, const kavro_os::IoError& e, Access access) {
    return file_error(file, e.code, access);
}

MediaError io_error(const std::filesystem::path& file, const std::error_code& ec, Access access) {
    // The code is first brought into the form of an `IoError`, so both overloads end in the same
    // `file_error` call.
    return io_error(file, kavro_os::os_error(ec), access);
}

tl::expected<void, MediaError> write_atomically(const std::filesystem::path& target,
                                                std::span<const std::uint8_t> bytes) {
    // The view carries its length, so zero bytes in the data don't cut it short.
    auto r =
        kavro_os::atomic_write(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!r) return tl::make_unexpected(io_error(target, r.error(), Access::Write));
    return {};
}

tl::expected<std::vector<std::uint8_t>, MediaError> read_bytes(const std::filesystem::path& path, std::uint64_t limit) {
    auto bytes = kavro_os::read_all(path, limit);
    // The access is left at its default, Read, so the sentence names the file.
    if (!bytes) return tl::make_unexpected(io_error(path, bytes.error()));
    // Copies the content into a vector of bytes; until the return both are held, up to twice
    // `limit`.
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace kavro_media::detail

namespace kavro_media {

// None means that the number is not one of the refusals, such as EIO, and the caller has to word
// that failure itself. ENOSPC gives the sentence about a full disk with this folder's path in it.
std::optional<MediaError> write_refusal(const std::filesystem::path& folder, int errno_value) {
    // The whole path, however long: the person has to find that folder (a path is bounded by the system anyway).
    constexpr std::size_t PATH_CHARACTERS = 4096;
    const std::string where = fmt::format(
        "\u201c{}\u201d", kavro_core::utf8::quotable(kavro_core::utf8::lossy(folder.string()), PATH_CHARACTERS));
    auto sentence = detail::refusal_sentence(where, errno_value);
    if (!sentence) return std::nullopt;
    return MediaError{-errno_value, std::move(*sentence)};
}

}  // namespace kavro_media
