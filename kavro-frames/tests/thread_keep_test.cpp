// What a drawing thread keeps of a frame for the frames after: never given for bytes it was not made of, bytes written
// in place included, and holding none of the pictures it was made of.
#include "kavro_core/buffers.h"
#include "kavro_render/frames.h"
#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/frames/gpu_draw.h"
#include "kavro_render/frames/steps.h"

#include "frames/cpu_parts.h"
#include "support/media.h"
#include "support/project.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace thread_keep_test {

namespace frames = kavro_render::frames;
namespace fs = std::filesystem;
using kavro_render::sources::Pixels;

constexpr std::uint32_t W = 64, H = 48;

// A W × H picture of `format` whose every byte differs from its neighbours', shared through the picture recycler as a
// picture made for one frame is.
Pixels pattern(Pixels::Format format) {
    const std::size_t n =
        format == Pixels::Format::Rgba ? std::size_t{W} * H * 4 : kavro_render::sources::yuv420_bytes(W, H);
    std::vector<std::uint8_t> bytes = kavro_core::buffers::pictures().take(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7919 + (i >> 5) * 13) & 255);
    if (format == Pixels::Format::Rgba)
        for (std::size_t i = 3; i < n; i += 4) bytes[i] = 255;
    return Pixels{format, kavro_core::buffers::pictures().share(std::move(bytes)), W, H, std::nullopt};
}

// A frame's scaled picture handed over to be drawn, the frame's layers laid into its own bytes (an opaque white page
// over its top left quarter), and the same picture then drawn smaller as a still that serves many frames: the levels
// kept of the picture before the page was laid into it are not read for the frame it became. Written in place into
// the share the levels were kept by, the frame once read the levels of the picture without the page.
TEST(ThreadKeep, APictureLaidIntoInPlaceIsNotTakenForThePictureItWas) {
    for (const auto format : {Pixels::Format::Yuv420, Pixels::Format::Rgba}) {
        SCOPED_TRACE(format == Pixels::Format::Rgba ? "RGBA" : "4:2:0");
        Pixels picture = pattern(format);
        const std::vector<std::uint8_t> before = *picture.bytes;
        kavro_render::plan::Layer smaller;
        smaller.picture = {1.5, 2.25, W * 0.3, H * 0.3};
        ASSERT_TRUE(frames::zoom_into_frame(picture, smaller, W, H, frames::Levels::AsDrawn, frames::Serves::Frames));

        frames::Prepared p;
        p.format = format;
        p.split = frames::Split{};
        p.split->scaled = kavro_render::plan::Layer{};
        kavro_render::plan::Layer page;
        page.source.v = kavro_render::plan::PictureSource{};
        p.split->top = {page};
        p.by_key.emplace(page.source.key(), Pixels{Pixels::Format::Rgba,
                                                   std::make_shared<const std::vector<std::uint8_t>>(
                                                       std::size_t{W / 2} * (H / 2) * 4, 255),
                                                   W / 2, H / 2, std::array<std::int32_t, 2>{0, 0}});
        p.pictures.push_back(frames::Fetched{std::move(picture), false});
        frames::GpuDraw gpu;
        frames::Timing timing;
        const auto laid = frames::compose(std::move(p), gpu, timing);
        ASSERT_TRUE(laid.has_value());
        ASSERT_NE(*laid->bytes, before) << "the page is laid over the picture";

        const auto kept =
            frames::zoom_into_frame(*laid, smaller, W, H, frames::Levels::AsDrawn, frames::Serves::Frames);
        const auto anew = frames::zoom_into_frame(*laid, smaller, W, H);
        ASSERT_TRUE(kept && anew);
        EXPECT_TRUE(*kept->bytes == *anew->bytes) << "the levels of the picture before the page was laid were read";
    }
}

// What a thread made of a picture and keeps for the frames after holds none of the pictures it was made of: once their
// sources let go of them, they go. The ground under a layer at an opacity (its codes and its blocks in 4:2:0) and a
// photo laid smaller at an opacity (whether it is opaque, its levels, the picture laid) were once held for as long as
// the thread lived, however large, until another came in their place.
TEST(ThreadKeep, WhatAThreadKeepsHoldsNoneOfThePicturesItWasMadeOf) {
    {
        SCOPED_TRACE("the ground under a layer at an opacity");
        const auto space = kavro_media::yuv::Space{};
        std::vector<std::uint8_t> frame = *pattern(Pixels::Format::Yuv420).bytes;
        Pixels under = pattern(Pixels::Format::Rgba);
        const std::weak_ptr<const std::vector<std::uint8_t>> held = under.bytes;
        kavro_render::plan::Layer layer;
        layer.picture = layer.kept = {0, 0, double(W), double(H)};
        layer.opacity = 0.5;
        ASSERT_TRUE(frames::mix_with_under(frame, W, H, Pixels::Format::Yuv420, space, layer, under));
        under = Pixels{};
        EXPECT_TRUE(held.expired()) << "the ground is held after it was let go";
    }
    {
        SCOPED_TRACE("a photo laid smaller at an opacity");
        const fs::path folder = media_test::scratch() / "thread-keep-photo";
        fs::create_directories(folder / "media");
        fs::copy_file(media_test::make("thread-keep-photo-320x200.png",
                                       {"-f", "lavfi", "-i", "testsrc2=s=320x200", "-frames:v", "1"}),
                      folder / "media" / "p.png", fs::copy_options::overwrite_existing);
        frames_test::ProjectSpec spec;
        spec.duration = 1;
        spec.items = frames_test::cut(
            0, 0, 1, "media/p.png", R"(,"transform":{"scale":0.5,"x":0.1,"y":0,"rotation":0},"opacity":0.5)", "image");
        spec.options = R"("frameRate":30,)";
        const auto project = frames::Project::of(frames_test::open(spec, folder));
        std::weak_ptr<const std::vector<std::uint8_t>> held;
        for (const auto& planes :
             {std::optional<kavro_media::yuv::Space>(), std::optional(kavro_media::yuv::Space{})}) {
            SCOPED_TRACE(planes ? "planes" : "RGBA");
            {
                kavro_render::sources::FrameSources media(folder, frames_test::FRAME_W, frames_test::FRAME_H);
                const auto prepared = frames::prepare(project.plan_doc(), {}, media, 3, frames_test::FRAME_W,
                                                      frames_test::FRAME_H, 30, planes);
                ASSERT_FALSE(prepared.gpu);
                ASSERT_EQ(prepared.pictures.size(), 1u);
                ASSERT_FALSE(prepared.pictures.front().as_read) << "laid smaller on the CPU";
                ASSERT_EQ(prepared.plan.layers.size(), 1u);
                const auto still = media.pixels(prepared.plan.layers.front().source, std::nullopt);
                ASSERT_TRUE(still && still->bytes);
                held = still->bytes;
                frames::GpuDraw gpu;
                frames::Timing timing;
                ASSERT_TRUE(frames::compose(prepared, gpu, timing).has_value());
            }
            EXPECT_TRUE(held.expired()) << "the photo is held after its sources let go of it";
        }
    }
}

}  // namespace thread_keep_test
