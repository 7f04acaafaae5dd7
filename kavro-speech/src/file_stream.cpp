/*
 * Serves a model file to stream readers from a 64 KiB buffer filled at explicit offsets, and words
 * the reason when such a file can't be used. The read position is at_ plus the distance consumed
 * in the buffer. Refills and seeks both rely on that and must keep it true.
 */
#include "detail/file_stream.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kavro_speech::detail {

FileBuf::int_type FileBuf::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    // The next part starts where the buffered one ends. After a seek outside the buffer, or at the
    // end, the buffer is empty, so this adds 0 and repeated calls stay in place.
    at_ += egptr() - eback();
    ssize_t n = 0;
    do {
        n = ::pread(file_.fd(), buffer_.data(), buffer_.size(), at_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        setg(buffer_.data(), buffer_.data(), buffer_.data());
        return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(*gptr());
}

FileBuf::pos_type FileBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0) {
        return pos_type(off_type(-1));
    }
    const off_type here = at_ + (gptr() - eback());
    const off_type base = dir == std::ios_base::beg   ? 0
                          : dir == std::ios_base::cur ? here
                                                      : static_cast<off_type>(file_.size());
    const off_type to = base + off;
    if (to < 0) {
        return pos_type(off_type(-1));
    }
    // A target inside the buffer, or just past its last byte, only moves the read pointer: with
    // 65536 bytes held from offset 65536, seeking to 70000 puts it at 4464.
    if (to >= at_ && to <= at_ + (egptr() - eback())) {
        setg(eback(), eback() + (to - at_), egptr());
    } else {
        at_ = to;
        setg(buffer_.data(), buffer_.data(), buffer_.data());
    }
    return pos_type(to);
}

FileBuf::pos_type FileBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

SpeechError unreadable_model(const std::filesystem::path& path, const kavro_os::IoError& error,
                             std::uint64_t max_bytes) {
    const std::string name = path.filename().string();
    if (error.code == EFBIG) {
        return SpeechError{fmt::format("the model {} is larger than {} MB, larger than any model this program runs",
                                       name, max_bytes >> 20)};
    }
    // Looked up by path only to choose the sentence; if this fails too, the system's text is used.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return SpeechError{fmt::format("the model {} isn't a regular file", name)};
    }
    return SpeechError{fmt::format("the model {} couldn't be opened: {}", name, error.text)};
}

}  // namespace kavro_speech::detail
