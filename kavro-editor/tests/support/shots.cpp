#include "support/shots.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <utility>

namespace shots {

void Camera::after_frame(kavro_os::window::Context& ctx) {
    ++frames_;
    if (frames_ == 3) {
        ctx.request_screenshot([this](kavro_os::window::Image image) { shot_ = std::move(image); });
    }
    if (frames_ == 4) {
        ctx.close();
    }
    ctx.repaint_after(std::chrono::milliseconds(0));
}

std::map<std::uint32_t, std::size_t> colours_through_png(const kavro_os::window::Image& shot,
                                                         const std::filesystem::path& png) {
    std::map<std::uint32_t, std::size_t> colours;
    if (shot.width <= 0 ||
        stbi_write_png(png.c_str(), shot.width, shot.height, 4, shot.rgba.data(), shot.width * 4) == 0) {
        return colours;
    }
    int w = 0;
    int h = 0;
    int n = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &w, &h, &n, 4);
    if (pixels == nullptr) {
        return colours;
    }
    for (int i = 0; i < w * h; ++i) {
        const stbi_uc* p = pixels + static_cast<std::ptrdiff_t>(i) * 4;
        ++colours[static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]];
    }
    stbi_image_free(pixels);
    return colours;
}

}  // namespace shots
