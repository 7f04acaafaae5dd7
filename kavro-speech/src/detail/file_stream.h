// A regular file read as a stream, in parts: for a model file too large to hold in memory twice, read by a
// reader that takes a stream.
#pragma once

#include <array>
#include <istream>
#include <streambuf>

#include "kavro_os/fs.h"
#include "kavro_speech/error.h"

namespace kavro_speech::detail {

/// The bytes of an open regular file; seekable. Reads at the file's own offsets, so the stream's place is its own.
class FileBuf : public std::streambuf {
  public:
    explicit FileBuf(kavro_os::ReadFile file) : file_(std::move(file)) {}

  protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

  private:
    kavro_os::ReadFile file_;
    std::array<char, 1 << 16> buffer_{};
    off_type at_ = 0;  // the file offset of the buffer's first byte
};

/// An input stream over an open regular file.
class FileStream : public std::istream {
  public:
    explicit FileStream(kavro_os::ReadFile file) : std::istream(nullptr), buf_(std::move(file)) { rdbuf(&buf_); }

  private:
    FileBuf buf_;
};

/// The sentence for a model file at `path` that `kavro_os::open_regular` or `read_all` refused with a limit of
/// `max_bytes`: not a regular file, too large, or the system's own reason.
[[nodiscard]] SpeechError unreadable_model(const std::filesystem::path& path, const kavro_os::IoError& error,
                                           std::uint64_t max_bytes);

}  // namespace kavro_speech::detail
