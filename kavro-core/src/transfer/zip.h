// libzip error texts, and the file a new archive is written into.
#pragma once

#include <zip.h>
#include <tl/expected.hpp>

#include <string>

namespace kavro_core::transfer::detail {

/// The text of an error code that `zip_open` reported.
[[nodiscard]] std::string zip_open_error_text(int code);

/// Where libzip writes a new archive: an open file of this program's own, written through its descriptor. Opening
/// an archive by name would make libzip write a temporary file of libzip's naming beside it, which a killed export
/// leaves behind where nothing recognises it. Must outlive the archive it opens.
class ZipTarget {
  public:
    /// Over `fd`, an empty file open for writing (not owned).
    explicit ZipTarget(int fd) : fd_(fd) { zip_error_init(&error_); }
    ~ZipTarget() { zip_error_fini(&error_); }
    ZipTarget(const ZipTarget&) = delete;
    ZipTarget& operator=(const ZipTarget&) = delete;

    /// A new, empty archive whose `zip_close` writes it into the file; the error text when it cannot be made.
    [[nodiscard]] tl::expected<zip_t*, std::string> open();

  private:
    static zip_int64_t call(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd);
    zip_int64_t fail(int zip_code, int errno_value);

    int fd_;
    zip_error_t error_;
};

}  // namespace kavro_core::transfer::detail
