// The check of a downloaded update file against its manifest entry: its SHA-512, computed while the bytes stream
// past, and its exact size.
#include "kavro_net/update.h"
#include "kavro_net/update/status.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace kavro_net::update {

struct Sha512Stream::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::uint64_t bytes = 0;
    ~Impl() { EVP_MD_CTX_free(ctx); }
    void reset() {
        EVP_DigestInit_ex(ctx, EVP_sha512(), nullptr);
        bytes = 0;
    }
};

Sha512Stream::Sha512Stream() : impl_(std::make_unique<Impl>()) { impl_->reset(); }
Sha512Stream::~Sha512Stream() = default;

void Sha512Stream::add(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size());
    impl_->bytes += bytes.size();
}

std::pair<std::string, std::uint64_t> Sha512Stream::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(impl_->ctx, digest, &length);
    std::string text(4 * ((length + 2) / 3), '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest, static_cast<int>(length));
    text.resize(static_cast<std::size_t>(std::max(written, 0)));
    const std::uint64_t bytes = impl_->bytes;
    impl_->reset();
    return {std::move(text), bytes};
}

tl::expected<std::pair<std::string, std::uint64_t>, Error> digest_file(const std::filesystem::path& path) {
    // Opened without waiting, so a FIFO in its place cannot hang the check; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return tl::make_unexpected(Error{ErrorCode::Disk, "The downloaded update file can\u2019t be read."});
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return tl::make_unexpected(Error{ErrorCode::Missing, "The downloaded update is not a file."});
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha512Stream digest;
    std::vector<std::uint8_t> block(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return tl::make_unexpected(Error{ErrorCode::Disk, "The downloaded update file can\u2019t be read."});
        }
        if (got == 0) {
            break;
        }
        digest.add({block.data(), static_cast<std::size_t>(got)});
    }
    ::close(fd);
    return digest.finish();
}

tl::expected<void, Error> check_download(const std::filesystem::path& path, const MacFile& file) {
    auto got = digest_file(path);
    if (!got) {
        return tl::make_unexpected(std::move(got.error()));
    }
    if (static_cast<double>(got->second) != file.size || got->first != file.sha512) {
        UpdateStatus failed;
        failed.state = UpdateState::Error;
        failed.kind = ErrorKind::Checksum;
        return tl::make_unexpected(Error{ErrorCode::Checksum, update_line(failed)});
    }
    return {};
}

}  // namespace kavro_net::update
