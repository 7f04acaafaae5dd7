// Buffers, images, the per-frame arena and the pass barrier.

#include "gpu/vk.h"

namespace kavro_render::gpu::vkx {

// The memory stays mapped for its whole life, and freeing it ends the mapping, so nothing unmaps
// it. Both memory choices below are coherent, so no flush or invalidate calls are needed. Vulkan
// forbids zero-byte buffers: `size` must be at least 1.
Buffer host_buffer(const Gpu::Impl& gpu, vk::DeviceSize size, vk::BufferUsageFlags usage) {
    Buffer b;
    b.size = size;
    b.buffer = gpu.device->createBufferUnique(
        vk::BufferCreateInfo{.size = size, .usage = usage, .sharingMode = vk::SharingMode::eExclusive});
    auto req = gpu.device->getBufferMemoryRequirements(*b.buffer);
    // Cached memory where there is one: read-back rows are read by the CPU.
    std::uint32_t type;
    // memory_type throws when no type fits, so the catch is the normal path on a device without
    // cached coherent memory.
    try {
        type = gpu.memory_type(req.memoryTypeBits, vk::MemoryPropertyFlagBits::eHostVisible |
                                                       vk::MemoryPropertyFlagBits::eHostCoherent |
                                                       vk::MemoryPropertyFlagBits::eHostCached);
    } catch (const std::exception&) {
        type = gpu.memory_type(req.memoryTypeBits,
                               vk::MemoryPropertyFlagBits::eHostVisible | vk::MemoryPropertyFlagBits::eHostCoherent);
    }
    b.memory =
        gpu.device->allocateMemoryUnique(vk::MemoryAllocateInfo{.allocationSize = req.size, .memoryTypeIndex = type});
    gpu.device->bindBufferMemory(*b.buffer, *b.memory, 0);
    b.mapped = static_cast<std::uint8_t*>(gpu.device->mapMemory(*b.memory, 0, VK_WHOLE_SIZE));
    return b;
}

// Zero dimensions and levels become 1, as Vulkan rejects empty images. Depth alone picks the type:
// 0 or 1 gives a 2-D image and view, 33 a 3-D one. The contents are undefined until something is
// written after the first transition.
std::shared_ptr<Image> image(const Gpu::Impl& gpu, vk::Format format, std::uint32_t w, std::uint32_t h, std::uint32_t d,
                             std::uint32_t levels, vk::ImageUsageFlags usage) {
    auto img = std::make_shared<Image>();
    img->format = format;
    img->width = std::max(w, 1u);
    img->height = std::max(h, 1u);
    img->depth = std::max(d, 1u);
    img->levels = std::max(levels, 1u);
    img->type = img->depth > 1 ? vk::ImageType::e3D : vk::ImageType::e2D;
    img->image = gpu.device->createImageUnique(vk::ImageCreateInfo{.imageType = img->type,
                                                                   .format = format,
                                                                   .extent = {img->width, img->height, img->depth},
                                                                   .mipLevels = img->levels,
                                                                   .arrayLayers = 1,
                                                                   .samples = vk::SampleCountFlagBits::e1,
                                                                   .tiling = vk::ImageTiling::eOptimal,
                                                                   .usage = usage,
                                                                   .sharingMode = vk::SharingMode::eExclusive,
                                                                   .initialLayout = vk::ImageLayout::eUndefined});
    auto req = gpu.device->getImageMemoryRequirements(*img->image);
    img->memory = gpu.device->allocateMemoryUnique(vk::MemoryAllocateInfo{
        .allocationSize = req.size,
        .memoryTypeIndex = gpu.memory_type(req.memoryTypeBits, vk::MemoryPropertyFlagBits::eDeviceLocal)});
    gpu.device->bindImageMemory(*img->image, *img->memory, 0);
    img->view = gpu.device->createImageViewUnique(vk::ImageViewCreateInfo{
        .image = *img->image,
        .viewType = img->type == vk::ImageType::e3D ? vk::ImageViewType::e3D : vk::ImageViewType::e2D,
        .format = format,
        .subresourceRange = {vk::ImageAspectFlagBits::eColor, 0, img->levels, 0, 1}});
    return img;
}

// Callers must be ready for null, returned both when the device has no host images and when no
// memory type fits; failing Vulkan calls still throw.
std::shared_ptr<Image> host_image(const Gpu::Impl& gpu, std::uint32_t w, std::uint32_t h, vk::ImageUsageFlags usage) {
    if (!gpu.host_images) return nullptr;
    auto img = std::make_shared<Image>();
    img->width = std::max(w, 1u);
    img->height = std::max(h, 1u);
    // This layout keeps bytes the CPU writes before the first transition; an undefined one would
    // let the driver drop them.
    img->first_layout = vk::ImageLayout::ePreinitialized;
    img->image = gpu.device->createImageUnique(vk::ImageCreateInfo{.imageType = vk::ImageType::e2D,
                                                                   .format = img->format,
                                                                   .extent = {img->width, img->height, 1},
                                                                   .mipLevels = 1,
                                                                   .arrayLayers = 1,
                                                                   .samples = vk::SampleCountFlagBits::e1,
                                                                   .tiling = vk::ImageTiling::eLinear,
                                                                   .usage = usage,
                                                                   .sharingMode = vk::SharingMode::eExclusive,
                                                                   .initialLayout = img->first_layout});
    auto req = gpu.device->getImageMemoryRequirements(*img->image);
    const auto visible = vk::MemoryPropertyFlagBits::eHostVisible | vk::MemoryPropertyFlagBits::eHostCoherent;
    std::uint32_t type;
    try {
        // Cached memory where there is one: frames are read from it by the CPU.
        type = gpu.memory_type(req.memoryTypeBits, visible | vk::MemoryPropertyFlagBits::eHostCached);
    } catch (const std::exception&) {
        try {
            type = gpu.memory_type(req.memoryTypeBits, visible);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    img->memory =
        gpu.device->allocateMemoryUnique(vk::MemoryAllocateInfo{.allocationSize = req.size, .memoryTypeIndex = type});
    gpu.device->bindImageMemory(*img->image, *img->memory, 0);
    const auto layout =
        gpu.device->getImageSubresourceLayout(*img->image, vk::ImageSubresource{vk::ImageAspectFlagBits::eColor, 0, 0});
    // The pixels may not begin at byte 0 of the memory, so the offset goes into the pointer. Row y
    // starts at mapped + y * row_pitch, and the pitch can exceed width * 4.
    img->mapped = static_cast<std::uint8_t*>(gpu.device->mapMemory(*img->memory, 0, VK_WHOLE_SIZE)) + layout.offset;
    img->row_pitch = layout.rowPitch;
    img->view = gpu.device->createImageViewUnique(
        vk::ImageViewCreateInfo{.image = *img->image,
                                .viewType = vk::ImageViewType::e2D,
                                .format = img->format,
                                .subresourceRange = {vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1}});
    return img;
}

// `level` must be below img.levels. The view does not own the image, so it has to be destroyed
// first.
vk::UniqueImageView level_view(const Gpu::Impl& gpu, const Image& img, std::uint32_t level) {
    return gpu.device->createImageViewUnique(
        vk::ImageViewCreateInfo{.image = *img.image,
                                .viewType = vk::ImageViewType::e2D,
                                .format = img.format,
                                .subresourceRange = {vk::ImageAspectFlagBits::eColor, level, 1, 0, 1}});
}

// The floor of 16 also keeps a zero alignment out of the division in take.
Arena::Arena(const Gpu::Impl& gpu, vk::BufferUsageFlags usage, vk::DeviceSize alignment)
    : gpu_(gpu), usage_(usage), alignment_(std::max<vk::DeviceSize>(alignment, 16)) {}

// Rounds the fill mark up to the alignment and hands out the bytes after it. With an alignment of
// 256 and used_ at 100, a request for 64 bytes gets offset 256 and leaves used_ at 320. A slice
// holds the raw buffer handle and mapped pointer, so it survives chunks_ growing and moving its
// elements.
Arena::Slice Arena::take(vk::DeviceSize size) {
    constexpr vk::DeviceSize CHUNK = 4u << 20;
    for (;;) {
        if (chunk_ < chunks_.size()) {
            auto& c = chunks_[chunk_];
            auto offset = (used_ + alignment_ - 1) / alignment_ * alignment_;
            if (offset + size <= c.size) {
                used_ = offset + size;
                return Slice{*c.buffer, offset, c.mapped + offset};
            }
            // With used_ at 0 no bytes of this chunk were given out since the reset, so no current
            // slice points into the buffer being replaced. The next pass then fits at offset 0.
            if (used_ == 0) {
                // A chunk too small for this one request: replace it by one that fits.
                c = host_buffer(gpu_, size, usage_);
                continue;
            }
            // The rest of this chunk stays unused until reset. The next one may be left from an
            // earlier round; past the last one, a new chunk is made.
            ++chunk_;
            used_ = 0;
            continue;
        }
        // A request above 4 MiB gets a chunk of its own size. used_ is 0 here, so the next pass
        // takes from the chunk's start.
        chunks_.push_back(host_buffer(gpu_, std::max(CHUNK, size), usage_));
    }
}

// Keeps the buffers and only rewinds, so later slices overwrite earlier ones. The GPU must have
// finished with the earlier slices before this is called.
void Arena::reset() {
    chunk_ = 0;
    used_ = 0;
}

void barrier(vk::CommandBuffer cmd) {
    vk::MemoryBarrier mb{.srcAccessMask = vk::AccessFlagBits::eMemoryWrite,
                         .dstAccessMask = vk::AccessFlagBits::eMemoryRead | vk::AccessFlagBits::eMemoryWrite};
    cmd.pipelineBarrier(vk::PipelineStageFlagBits::eAllCommands, vk::PipelineStageFlagBits::eAllCommands, {}, mb, {},
                        {});
}

// Row length and image height stay 0, which Vulkan reads as tightly packed: a 100 by 50 RGBA8
// image takes 20000 bytes from `offset`, and padded source rows would come out skewed. The image
// needs transfer-destination usage.
void copy_into(vk::CommandBuffer cmd, vk::Buffer from, vk::DeviceSize offset, const Image& to) {
    cmd.copyBufferToImage(from, *to.image, vk::ImageLayout::eGeneral,
                          vk::BufferImageCopy{.bufferOffset = offset,
                                              .imageSubresource = {vk::ImageAspectFlagBits::eColor, 0, 0, 1},
                                              .imageOffset = {0, 0, 0},
                                              .imageExtent = {to.width, to.height, to.depth}});
}

}  // namespace kavro_render::gpu::vkx
