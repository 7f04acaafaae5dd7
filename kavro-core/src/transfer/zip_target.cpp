// A libzip source that writes a new archive into a file the caller created.
#include "transfer/zip.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace kavro_core::transfer::detail {

tl::expected<zip_t*, std::string> ZipTarget::open() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&ZipTarget::call, this, &error);
    zip_t* za = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (za == nullptr) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (source != nullptr) zip_source_free(source);
        return tl::make_unexpected(text);
    }
    zip_error_fini(&error);
    return za;
}

zip_int64_t ZipTarget::fail(int zip_code, int errno_value) {
    zip_error_set(&error_, zip_code, errno_value);
    return -1;
}

zip_int64_t ZipTarget::call(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto& t = *static_cast<ZipTarget*>(self);
    switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            // libzip opens an archive only from a source that claims reading too; a new archive is never read.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK,
                                                  ZIP_SOURCE_TELL, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                                  ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                                  ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        case ZIP_SOURCE_STAT:
            // "No such file" is how libzip learns that the archive starts empty.
            return t.fail(ZIP_ER_READ, ENOENT);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&t.error_, data, len);
        case ZIP_SOURCE_BEGIN_WRITE:
            return ::ftruncate(t.fd_, 0) == 0 && ::lseek(t.fd_, 0, SEEK_SET) == 0 ? 0 : t.fail(ZIP_ER_WRITE, errno);
        case ZIP_SOURCE_WRITE: {
            const char* bytes = static_cast<const char*>(data);
            zip_uint64_t done = 0;
            while (done < len) {
                const ssize_t n = ::write(t.fd_, bytes + done, len - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return t.fail(ZIP_ER_WRITE, n < 0 ? errno : ENOSPC);
                done += static_cast<zip_uint64_t>(n);
            }
            return static_cast<zip_int64_t>(done);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &t.error_);
            if (args == nullptr) return -1;
            return ::lseek(t.fd_, args->offset, args->whence) < 0 ? t.fail(ZIP_ER_SEEK, errno) : 0;
        }
        case ZIP_SOURCE_TELL_WRITE: {
            const off_t at = ::lseek(t.fd_, 0, SEEK_CUR);
            return at < 0 ? t.fail(ZIP_ER_TELL, errno) : static_cast<zip_int64_t>(at);
        }
        case ZIP_SOURCE_COMMIT_WRITE:    // the caller flushes and renames the file
        case ZIP_SOURCE_ROLLBACK_WRITE:  // the caller removes the file
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:  // the target is the caller's
            return 0;
        default:
            return t.fail(ZIP_ER_OPNOTSUPP, 0);
    }
}

}  // namespace kavro_core::transfer::detail
