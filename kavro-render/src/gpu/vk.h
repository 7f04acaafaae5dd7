#pragma once
// Vulkan internals of the renderer. Only the renderer's own sources include this header: vulkan.hpp is heavy.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <vulkan/vulkan.hpp>

#include "kavro_render/gpu/device.h"

namespace kavro_render::gpu {

struct Kit;

struct Gpu::Impl {
    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    vk::UniqueInstance instance;
    vk::PhysicalDevice physical;
    vk::UniqueDevice device;
    vk::Queue queue;
    std::uint32_t queue_family = 0;
    vk::PhysicalDeviceProperties properties;
    vk::PhysicalDeviceMemoryProperties memory;
    // Vulkan queues take one submitter at a time; every renderer of the process shares this one.
    mutable std::mutex queue_lock;
    // Set on a software device whose linear RGBA images can be drawn into, sampled and copied: pictures are then
    // written into their images and frames read from theirs through mapped memory, without staging copies.
    bool host_images = false;
    // Set when a submission or wait finds the device lost; a lost device never works again.
    mutable std::atomic<bool> lost{false};
    // Set while this device is (or was) the one in the shared cell.
    mutable std::atomic<bool> in_shared_cell{false};
    // What every renderer on this device draws with (gpu/kit.h), made by the first renderer. Declared after
    // `device`, so it is destroyed before the device it was made on.
    mutable std::mutex kit_lock;
    mutable std::unique_ptr<Kit> kit;

    /// Submits one command buffer and waits for its fence. Throws vk::DeviceLostError when the device is lost
    /// (marking it lost); the wait's result otherwise.
    vk::Result submit_wait(vk::CommandBuffer cmd, vk::Fence fence) const;

    /// The index of a memory type allowed by `bits` with all of `flags`; throws when there is none.
    [[nodiscard]] std::uint32_t memory_type(std::uint32_t bits, vk::MemoryPropertyFlags flags) const;
};

namespace vkx {

/// A host-visible, coherent, persistently mapped buffer.
struct Buffer {
    vk::UniqueBuffer buffer;
    vk::UniqueDeviceMemory memory;
    std::uint8_t* mapped = nullptr;
    vk::DeviceSize size = 0;
};
[[nodiscard]] Buffer host_buffer(const Gpu::Impl& gpu, vk::DeviceSize size, vk::BufferUsageFlags usage);

/// A device image with its memory and the default view over all its levels.
struct Image {
    vk::UniqueImage image;
    vk::UniqueDeviceMemory memory;
    vk::UniqueImageView view;
    vk::Format format = vk::Format::eR8G8B8A8Unorm;
    vk::ImageType type = vk::ImageType::e2D;
    std::uint32_t width = 1, height = 1, depth = 1, levels = 1;
    // Set while the image still has to be moved from its first layout into the general one.
    bool fresh = true;
    // A host image: its first layout keeps what the host wrote, and its pixels are mapped (rows `row_pitch` apart).
    vk::ImageLayout first_layout = vk::ImageLayout::eUndefined;
    std::uint8_t* mapped = nullptr;
    vk::DeviceSize row_pitch = 0;
    // The frame encoder that last wrote the pixels through the mapping (Encoder::Impl::serial).
    std::uint64_t host_written = 0;
};
[[nodiscard]] std::shared_ptr<Image> image(const Gpu::Impl& gpu, vk::Format format, std::uint32_t w, std::uint32_t h,
                                           std::uint32_t d, std::uint32_t levels, vk::ImageUsageFlags usage);
/// A one-level linear RGBA image in mapped host memory (Gpu::Impl::host_images); null where the device makes none.
[[nodiscard]] std::shared_ptr<Image> host_image(const Gpu::Impl& gpu, std::uint32_t w, std::uint32_t h,
                                                vk::ImageUsageFlags usage);
/// A view of one mip level of a 2-D image.
[[nodiscard]] vk::UniqueImageView level_view(const Gpu::Impl& gpu, const Image& img, std::uint32_t level);

/// Bump allocation from host-visible buffers, reset once per frame so the memory is reused.
class Arena {
  public:
    Arena(const Gpu::Impl& gpu, vk::BufferUsageFlags usage, vk::DeviceSize alignment);
    struct Slice {
        vk::Buffer buffer;
        vk::DeviceSize offset;
        std::uint8_t* data;
    };
    [[nodiscard]] Slice take(vk::DeviceSize size);
    void reset();

  private:
    const Gpu::Impl& gpu_;
    vk::BufferUsageFlags usage_;
    vk::DeviceSize alignment_;
    std::vector<Buffer> chunks_;
    std::size_t chunk_ = 0;
    vk::DeviceSize used_ = 0;
};

/// SPIR-V from GLSL 450 fragment or vertex text, checked by SPIRV-Tools; the error text on failure.
enum class Stage { Vertex, Fragment };
[[nodiscard]] tl::expected<std::vector<std::uint32_t>, std::string> compile(std::string_view glsl, Stage stage);

/// A full barrier between passes: every earlier write is visible to every later read or write. Images stay in the
/// general layout, so no layout changes are needed between passes.
void barrier(vk::CommandBuffer cmd);

/// Records a copy of the bytes at `offset` of `from` into the whole first level of `to` (in the general layout).
void copy_into(vk::CommandBuffer cmd, vk::Buffer from, vk::DeviceSize offset, const Image& to);

}  // namespace vkx
}  // namespace kavro_render::gpu
