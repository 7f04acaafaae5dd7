/*
 * Gives capture errors their text, fits a picture size under a cap, and reads the free space of a
 * folder. The three work independently and share no state.
 */
#include "kavro_capture/capture.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>

namespace kavro_capture {

std::string CaptureError::text() const {
    switch (kind_) {
        case Kind::ScreenNotAllowed:
            return "Kavro isn't allowed to record the screen";
        case Kind::CameraNotAllowed:
            return "Kavro isn't allowed to use the camera";
        case Kind::SourceGone:
            return "The screen or window to record isn't there any more";
        case Kind::NoStorage:
            return "Not enough storage to record \u2014 free up some space";
        case Kind::Unsupported:
            return "Screen recording isn't made on this computer yet";
        case Kind::Failed:
            // This kind has no fixed text; the sentence stored in the error is returned below.
            break;
    }
    return sentence_;
}

std::pair<std::uint32_t, std::uint32_t> even_size(double width, double height, std::uint32_t cap_width,
                                                  std::uint32_t cap_height) {
    // Written as negations so that NaN lands here as well; the cap is then returned unchanged.
    if (!(width >= 1.0) || !(height >= 1.0)) return {cap_width, cap_height};
    // The 1.0 prevents enlarging: 2560x1440 under 1920x1080 gives 0.75, while 1365x767 keeps 1.0
    // and ends as 1364x766.
    const double r = std::min({cap_width / width, cap_height / height, 1.0});
    const auto side = [](double v) {
        const double n = std::max(std::round(v), 2.0);
        // Limited before the cast, because converting an out-of-range double to an integer is
        // undefined.
        const auto whole = static_cast<std::uint64_t>(std::min(n, 4'294'967'295.0));
        return static_cast<std::uint32_t>(whole & ~std::uint64_t{1});
    };
    return {side(width * r), side(height * r)};
}

std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder) {
    const std::string& p = folder.native();
    if (p.empty() || p.find('\0') != std::string::npos) return std::nullopt;
    struct statvfs st {};
    if (statvfs(p.c_str(), &st) != 0) return std::nullopt;
    return std::uint64_t{st.f_bavail} * std::uint64_t{st.f_frsize};
}

}  // namespace kavro_capture
