// Building a renderer, the frame encoder, targets, uploads, solid colours and the read-back.

#include "kavro_render/gpu/renderer.h"

#include <bit>
#include <cstring>

#include "detail/parameter_block.h"
#include "gpu/parts.h"
#include "kavro_core/buffers.h"

namespace kavro_render::gpu {
namespace {

// The union of what the code here does with a colour image: copied from for read-back, copied into
// from staging memory, sampled by shaders and drawn into. One set of flags for each image lets a
// texture, a target and a placeholder be made and used in the same ways.
constexpr auto COLOUR_USAGE = vk::ImageUsageFlagBits::eTransferSrc | vk::ImageUsageFlagBits::eTransferDst |
                              vk::ImageUsageFlagBits::eSampled | vk::ImageUsageFlagBits::eColorAttachment;

Tex one_pixel(Renderer::Parts& p, vk::Format format, std::span<const std::uint8_t> bytes) {
    auto img = vkx::image(p.g, format, 1, 1, 1, 1, COLOUR_USAGE);
    // Written at once on a command buffer of its own: placeholders are made with the renderer, before any frame.
    auto staging = vkx::host_buffer(p.g, 16, vk::BufferUsageFlagBits::eTransferSrc);
    // The staging buffer holds 16 bytes and nothing here checks the length, so a caller must pass
    // no more than that. The callers pass one byte for R8 and four for RGBA.
    std::memcpy(staging.mapped, bytes.data(), bytes.size());
    auto cmd = std::move(p.g.device->allocateCommandBuffersUnique(vk::CommandBufferAllocateInfo{
        .commandPool = *p.command_pool, .level = vk::CommandBufferLevel::ePrimary, .commandBufferCount = 1})[0]);
    cmd->begin(vk::CommandBufferBeginInfo{.flags = vk::CommandBufferUsageFlagBits::eOneTimeSubmit});
    // The image starts with undefined contents, so the old layout is eUndefined and there is no
    // earlier access to wait for. The copy below needs the image in eGeneral, the layout that
    // passes, descriptors and copies in this renderer also expect.
    vk::ImageMemoryBarrier to_general{.srcAccessMask = {},
                                      .dstAccessMask = vk::AccessFlagBits::eTransferWrite,
                                      .oldLayout = vk::ImageLayout::eUndefined,
                                      .newLayout = vk::ImageLayout::eGeneral,
                                      .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                      .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                      .image = *img->image,
                                      .subresourceRange = {vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1}};
    cmd->pipelineBarrier(vk::PipelineStageFlagBits::eTopOfPipe, vk::PipelineStageFlagBits::eTransfer, {}, {}, {},
                         to_general);
    vkx::copy_into(*cmd, *staging.buffer, 0, *img);
    vkx::barrier(*cmd);
    cmd->end();
    // The command buffer, the staging buffer and this fence are locals, destroyed on return, so
    // the submission has to be waited for before leaving.
    auto fence = p.g.device->createFenceUnique({});
    (void)p.g.submit_wait(*cmd, *fence);
    // The layout change was recorded by hand above. Left set, the flag would make
    // Encoder::Impl::prepare record it again from the image's first layout, which could discard
    // the pixel.
    img->fresh = false;
    return Tex{0, img};
}

}  // namespace

// ---- shared helpers of the pass sources ----

vk::UniqueDescriptorSetLayout set_layout(const Gpu::Impl& g, std::initializer_list<vk::DescriptorType> types) {
    // Binding numbers follow the order of the list, counting from 0, so {uniform buffer, sampled
    // image, sampler} become bindings 0, 1 and 2. write_set numbers its list the same way, so both
    // lists and the shader must agree on the order. Only the fragment stage may read them.
    std::vector<vk::DescriptorSetLayoutBinding> bindings;
    std::uint32_t i = 0;
    for (auto t : types) {
        bindings.push_back(vk::DescriptorSetLayoutBinding{.binding = i++,
                                                          .descriptorType = t,
                                                          .descriptorCount = 1,
                                                          .stageFlags = vk::ShaderStageFlagBits::eFragment});
    }
    return g.device->createDescriptorSetLayoutUnique(vk::DescriptorSetLayoutCreateInfo{
        .bindingCount = static_cast<std::uint32_t>(bindings.size()), .pBindings = bindings.data()});
}

vk::UniqueShaderModule module(const Gpu::Impl& g, std::string_view glsl, vkx::Stage stage) {
    auto spirv = vkx::compile(glsl, stage);
    if (!spirv) throw std::runtime_error(spirv.error());
    // Vulkan wants the code size in bytes while the SPIR-V vector counts 32-bit words: 100 words
    // give 400 bytes.
    return g.device->createShaderModuleUnique(
        vk::ShaderModuleCreateInfo{.codeSize = spirv->size() * 4, .pCode = spirv->data()});
}

vk::UniquePipeline pipeline(const Gpu::Impl& g, vk::PipelineLayout layout, vk::ShaderModule vs, vk::ShaderModule fs,
                            Blending blending, const vk::SpecializationInfo* fs_spec) {
    // fs_spec is only read while the pipeline is made, so the caller may drop the specialization
    // data afterwards.
    std::array stages{
        vk::PipelineShaderStageCreateInfo{.stage = vk::ShaderStageFlagBits::eVertex, .module = vs, .pName = "main"},
        vk::PipelineShaderStageCreateInfo{.stage = vk::ShaderStageFlagBits::eFragment,
                                          .module = fs,
                                          .pName = "main",
                                          .pSpecializationInfo = fs_spec}};
    // Left empty because no vertex buffer is used: the vertex shader has to work out its three
    // corners by itself, as run_pass draws three bare vertices.
    vk::PipelineVertexInputStateCreateInfo vertex_input{};
    vk::PipelineInputAssemblyStateCreateInfo assembly{.topology = vk::PrimitiveTopology::eTriangleList};
    vk::PipelineViewportStateCreateInfo viewport{.viewportCount = 1, .scissorCount = 1};
    vk::PipelineRasterizationStateCreateInfo raster{.polygonMode = vk::PolygonMode::eFill,
                                                    .cullMode = vk::CullModeFlagBits::eNone,
                                                    .frontFace = vk::FrontFace::eCounterClockwise,
                                                    .lineWidth = 1.0f};
    vk::PipelineMultisampleStateCreateInfo multisample{.rasterizationSamples = vk::SampleCountFlagBits::e1};
    const bool keep = blending == Blending::KeepAlpha;
    // With None, blending is off and the source replaces the target. Add sums source and target.
    // KeepAlpha writes the source scaled by the target's alpha and leaves that alpha alone: source
    // red 0.8 over target alpha 0.5 gives red 0.4, alpha still 0.5. Any other mode lays a
    // premultiplied source over the target: source red 0.5 with alpha 0.5 over red 1.0 gives 0.5 +
    // 1.0 * 0.5 = 1.0.
    vk::PipelineColorBlendAttachmentState attachment{
        .blendEnable = blending != Blending::None,
        .srcColorBlendFactor = keep ? vk::BlendFactor::eDstAlpha : vk::BlendFactor::eOne,
        .dstColorBlendFactor = keep                        ? vk::BlendFactor::eZero
                               : blending == Blending::Add ? vk::BlendFactor::eOne
                                                           : vk::BlendFactor::eOneMinusSrcAlpha,
        .colorBlendOp = vk::BlendOp::eAdd,
        .srcAlphaBlendFactor = keep ? vk::BlendFactor::eZero : vk::BlendFactor::eOne,
        .dstAlphaBlendFactor =
            keep || blending == Blending::Add ? vk::BlendFactor::eOne : vk::BlendFactor::eOneMinusSrcAlpha,
        .alphaBlendOp = vk::BlendOp::eAdd,
        .colorWriteMask = vk::ColorComponentFlagBits::eR | vk::ColorComponentFlagBits::eG |
                          vk::ColorComponentFlagBits::eB | vk::ColorComponentFlagBits::eA};
    vk::PipelineColorBlendStateCreateInfo blend{.attachmentCount = 1, .pAttachments = &attachment};
    // Viewport and scissor are left open so that one pipeline serves targets of any size. Both
    // must therefore be set before a draw, which run_pass does.
    std::array dynamic{vk::DynamicState::eViewport, vk::DynamicState::eScissor};
    vk::PipelineDynamicStateCreateInfo dynamic_state{.dynamicStateCount = 2, .pDynamicStates = dynamic.data()};
    // With dynamic rendering the attachment format is fixed here instead of in a render pass, so
    // these pipelines may only draw into RGBA8 images.
    vk::Format format = vk::Format::eR8G8B8A8Unorm;
    vk::PipelineRenderingCreateInfo rendering{.colorAttachmentCount = 1, .pColorAttachmentFormats = &format};
    vk::GraphicsPipelineCreateInfo info{.pNext = &rendering,
                                        .stageCount = 2,
                                        .pStages = stages.data(),
                                        .pVertexInputState = &vertex_input,
                                        .pInputAssemblyState = &assembly,
                                        .pViewportState = &viewport,
                                        .pRasterizationState = &raster,
                                        .pMultisampleState = &multisample,
                                        .pColorBlendState = &blend,
                                        .pDynamicState = &dynamic_state,
                                        .layout = layout};
    auto made = g.device->createGraphicsPipelineUnique(nullptr, info);
    // Error codes already come out of the call as exceptions; this catches the other non-success
    // codes, which are returned beside the value.
    if (made.result != vk::Result::eSuccess) throw std::runtime_error(vk::to_string(made.result));
    // The move is needed: a member of a local is not moved implicitly on return, and a unique
    // handle cannot be copied.
    return std::move(made.value);
}

vk::UniquePipelineLayout pipeline_layout(const Gpu::Impl& g, vk::DescriptorSetLayout set_layout) {
    // The range must cover what run_pass pushes, the same block at offset 0 for the fragment
    // stage, so a layout used with run_pass needs this range.
    const vk::PushConstantRange slot{
        .stageFlags = vk::ShaderStageFlagBits::eFragment, .offset = 0, .size = sizeof detail::PARAMETER_SLOT};
    return g.device->createPipelineLayoutUnique(vk::PipelineLayoutCreateInfo{
        .setLayoutCount = 1, .pSetLayouts = &set_layout, .pushConstantRangeCount = 1, .pPushConstantRanges = &slot});
}

Pipe pipe(const Gpu::Impl& g, vk::ShaderModule vs, vk::ShaderModule fs,
          std::initializer_list<vk::DescriptorType> bindings, Blending blending) {
    // The order matters: the pipeline layout is built from the set layout, and the pipeline from
    // the pipeline layout. The set layout stays in the result because descriptor sets for this
    // pipeline are allocated from it. The shader modules are only borrowed and may be shared
    // between pipes.
    Pipe p;
    p.set_layout = set_layout(g, bindings);
    p.layout = pipeline_layout(g, *p.set_layout);
    p.pipeline = pipeline(g, *p.layout, vs, fs, blending);
    return p;
}

void write_set(const Gpu::Impl& g, vk::DescriptorSet set, std::initializer_list<Binding> bindings) {
    std::vector<vk::WriteDescriptorSet> writes;
    std::vector<vk::DescriptorImageInfo> images;
    std::vector<vk::DescriptorBufferInfo> buffers;
    // The writes hold pointers into these two vectors. Without the reserve, a later push_back
    // could move the elements and leave earlier writes pointing at freed memory.
    images.reserve(bindings.size());
    buffers.reserve(bindings.size());
    std::uint32_t i = 0;
    for (const auto& b : bindings) {
        vk::WriteDescriptorSet w{.dstSet = set, .dstBinding = i++, .dstArrayElement = 0, .descriptorCount = 1};
        // The kind of descriptor follows from which field is filled: a buffer wins over a view,
        // and a binding with neither is taken as a sampler. The kind has to match the type given
        // to set_layout at the same position.
        if (b.buffer) {
            buffers.push_back(*b.buffer);
            w.descriptorType = vk::DescriptorType::eUniformBuffer;
            w.pBufferInfo = &buffers.back();
        } else if (b.view) {
            // The layout named here must be the one the image is in when the shader reads it, so
            // an image has to go through prepare before the pass that samples it.
            images.push_back(vk::DescriptorImageInfo{.imageView = b.view, .imageLayout = vk::ImageLayout::eGeneral});
            w.descriptorType = vk::DescriptorType::eSampledImage;
            w.pImageInfo = &images.back();
        } else {
            images.push_back(vk::DescriptorImageInfo{.sampler = b.sampler});
            w.descriptorType = vk::DescriptorType::eSampler;
            w.pImageInfo = &images.back();
        }
        writes.push_back(w);
    }
    g.device->updateDescriptorSets(writes, {});
}

void run_pass(Encoder::Impl& e, const std::shared_ptr<vkx::Image>& drawn, std::uint32_t level, const Pass& pass) {
    // A cache may replace its scratch targets while this frame still draws into the old ones.
    e.keep.push_back(drawn);
    vkx::Image& target = *drawn;
    // This may record a layout change, which Vulkan does not allow inside a rendering section, so
    // it has to come before beginRendering.
    e.prepare(target);
    vkx::barrier(*e.cmd);
    // Size of the chosen mip level, with each side halved per level but kept at 1 or more: a 5 by
    // 1 image is 2 by 1 at level 1 and 1 by 1 at level 3.
    auto w = std::max(target.width >> level, 1u);
    auto h = std::max(target.height >> level, 1u);
    // An attachment view must show exactly one level. The image's own view will do only when it
    // has a single level; otherwise a view of that level is made and kept by the encoder. Without
    // a clear colour the old pixels are loaded, so that a pass can blend over them.
    vk::RenderingAttachmentInfo colour{
        .imageView = (level == 0 && target.levels == 1) ? *target.view : e.level(target, level),
        .imageLayout = vk::ImageLayout::eGeneral,
        .loadOp = pass.clear ? vk::AttachmentLoadOp::eClear : vk::AttachmentLoadOp::eLoad,
        .storeOp = vk::AttachmentStoreOp::eStore};
    if (pass.clear) {
        const auto& c = *pass.clear;
        colour.clearValue.color = vk::ClearColorValue(std::array<float, 4>{
            static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(c[3])});
    }
    vk::RenderingInfo info{
        .renderArea = {{0, 0}, {w, h}}, .layerCount = 1, .colorAttachmentCount = 1, .pColorAttachments = &colour};
    e.cmd->beginRendering(info);
    // A pass without a pipeline only clears, since the load operation does that work when
    // rendering begins.
    if (pass.pipeline) {
        e.cmd->setViewport(0, vk::Viewport{0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1});
        // The region limits only what is drawn. A clear in the same pass still covers the whole
        // level, because the render area does.
        e.cmd->setScissor(0, pass.region.value_or(vk::Rect2D{{0, 0}, {w, h}}));
        e.cmd->bindPipeline(vk::PipelineBindPoint::eGraphics, pass.pipeline);
        e.cmd->bindDescriptorSets(vk::PipelineBindPoint::eGraphics, pass.layout, 0, pass.set, {});
        e.cmd->pushConstants(pass.layout, vk::ShaderStageFlagBits::eFragment, 0, sizeof detail::PARAMETER_SLOT,
                             &detail::PARAMETER_SLOT);
        e.cmd->draw(3, 1, 0, 0);
    }
    e.cmd->endRendering();
}

void one_shot(Renderer::Parts& p, const std::function<void(Encoder::Impl&)>& fill) {
    // This encoder is built for one use and dies on return, after the wait, so what it keeps alive
    // is released only then. Its fence is new, which is why it needs no reset before the submit.
    // The callback should only record commands: this function ends and submits the buffer.
    Encoder::Impl e(p.g, *p.command_pool);
    e.start();
    fill(e);
    e.cmd->end();
    (void)p.g.submit_wait(*e.cmd, *e.fence);
}

// ---- the encoder ----

Encoder::Impl::Impl(const Gpu::Impl& g, vk::CommandPool command_pool)
    : gpu(&g),
      uniforms(g, vk::BufferUsageFlagBits::eUniformBuffer, g.properties.limits.minUniformBufferOffsetAlignment),
      staging(g, vk::BufferUsageFlagBits::eTransferSrc, 16) {
    cmd = std::move(g.device->allocateCommandBuffersUnique(vk::CommandBufferAllocateInfo{
        .commandPool = command_pool, .level = vk::CommandBufferLevel::ePrimary, .commandBufferCount = 1})[0]);
    // Made unsignalled. run resets it before each submit, because a recycled encoder comes back
    // with a signalled fence.
    fence = g.device->createFenceUnique({});
}

void Encoder::Impl::start() {
    // Shared by all encoders, so each frame gets a number of its own even when several encoders
    // take turns. upload stores it in host_written to tell whether the current frame has already
    // written an image. The first frame gets 1, not 0.
    static std::atomic<std::uint64_t> serials{0};
    serial = ++serials;
    // The device must be done with this encoder's last frame by now: this frees its descriptor
    // sets, rewinds its uniform and staging memory and lets go of its images and views. finish and
    // finish_read keep to this by waiting before they put an encoder back on the free list.
    for (auto& p : pools) gpu->device->resetDescriptorPool(*p);
    pool = 0;
    uniforms.reset();
    staging.reset();
    keep.clear();
    views.clear();
    // Resetting a single command buffer is allowed only because the command pool is created with
    // eResetCommandBuffer.
    cmd->reset();
    cmd->begin(vk::CommandBufferBeginInfo{.flags = vk::CommandBufferUsageFlagBits::eOneTimeSubmit});
    recording = true;
}

vk::DescriptorSet Encoder::Impl::set(vk::DescriptorSetLayout layout) {
    for (;;) {
        // Pools stay allocated between frames and start only rewinds the index, so a new one is
        // made only when a frame needs more than the earlier ones did.
        if (pool == pools.size()) {
            // A pool can fill up by sets or by descriptors, whichever runs out first: with 8
            // sampled images per set, the 1024 image descriptors are gone after 128 sets, well
            // before 256.
            std::array sizes{vk::DescriptorPoolSize{vk::DescriptorType::eUniformBuffer, 256},
                             vk::DescriptorPoolSize{vk::DescriptorType::eSampledImage, 1024},
                             vk::DescriptorPoolSize{vk::DescriptorType::eSampler, 256}};
            pools.push_back(gpu->device->createDescriptorPoolUnique(vk::DescriptorPoolCreateInfo{
                .maxSets = 256, .poolSizeCount = sizes.size(), .pPoolSizes = sizes.data()}));
        }
        VkDescriptorSetLayout raw_layout = layout;
        // The plain C call is used because it returns a full pool as a result code, where the C++
        // wrapper would throw.
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO, nullptr, *pools[pool], 1,
                                         &raw_layout};
        VkDescriptorSet out = VK_NULL_HANDLE;
        // A full pool is not an error here: the next pool takes over.
        if (vkAllocateDescriptorSets(*gpu->device, &info, &out) == VK_SUCCESS) return out;
        ++pool;
    }
}

vk::DescriptorBufferInfo Encoder::Impl::uniform(const void* data, std::size_t size) {
    // The data is copied at once, so the caller's memory may go away. The slice itself belongs to
    // this frame and is reused after the next start.
    auto slice = uniforms.take(size);
    std::memcpy(slice.data, data, size);
    return vk::DescriptorBufferInfo{.buffer = slice.buffer, .offset = slice.offset, .range = size};
}

void Encoder::Impl::prepare(vkx::Image& image) {
    // The flag drops when the change is recorded, not when it runs. The encoder that first
    // prepares an image must therefore be submitted before another one uses that image.
    if (!image.fresh) return;
    image.fresh = false;
    // Moves all levels together, so views of single levels need no layout change of their own
    // later.
    vk::ImageMemoryBarrier b{.srcAccessMask = {},
                             .dstAccessMask = vk::AccessFlagBits::eMemoryRead | vk::AccessFlagBits::eMemoryWrite,
                             .oldLayout = image.first_layout,
                             .newLayout = vk::ImageLayout::eGeneral,
                             .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                             .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                             .image = *image.image,
                             .subresourceRange = {vk::ImageAspectFlagBits::eColor, 0, image.levels, 0, 1}};
    cmd->pipelineBarrier(vk::PipelineStageFlagBits::eTopOfPipe, vk::PipelineStageFlagBits::eAllCommands, {}, {}, {}, b);
}

vk::ImageView Encoder::Impl::level(vkx::Image& image, std::uint32_t lvl) {
    // Each call makes a new view, owned by the encoder until its next start, since recorded
    // commands refer to it until the frame has run. Growing the list moves only the owners, so
    // handles returned earlier stay valid.
    views.push_back(vkx::level_view(*gpu, image, lvl));
    return *views.back();
}

Encoder::Encoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here rather than in the class because the unique_ptr can only destroy Impl where its
// full definition is known.
Encoder::Encoder(Encoder&&) noexcept = default;
Encoder& Encoder::operator=(Encoder&&) noexcept = default;
Encoder::~Encoder() = default;
// Leaves the encoder empty, so impl() must not be used afterwards. The finish functions therefore
// call this last.
std::unique_ptr<Encoder::Impl> Encoder::release() { return std::move(impl_); }

// ---- the renderer ----

std::uint32_t Tex::width() const { return texture ? texture->width : 0; }
std::uint32_t Tex::height() const { return texture ? texture->height : 0; }
std::uint32_t Tex::levels() const { return texture ? texture->levels : 0; }

std::array<std::uint32_t, 2> texture_size(std::uint32_t w, std::uint32_t h, std::uint32_t limit) {
    // Zero sides count as 1, which also keeps the division below from dividing by zero.
    w = std::max(w, 1u), h = std::max(h, 1u);
    limit = std::max(limit, 1u);
    if (w <= limit && h <= limit) return {w, h};
    // One factor for both sides keeps the aspect, and fractions are cut off: 8192 by 100 with a
    // limit of 4096 gives 0.5 and so 4096 by 50. A very thin picture could reach 0, so 16384 by 1
    // is clamped from 4096 by 0 back to 4096 by 1.
    const double s = double(limit) / std::max(w, h);
    return {std::clamp<std::uint32_t>(static_cast<std::uint32_t>(w * s), 1, limit),
            std::clamp<std::uint32_t>(static_cast<std::uint32_t>(h * s), 1, limit)};
}

std::uint32_t full_chain(std::uint32_t w, std::uint32_t h) {
    // Levels down to 1 by 1, counted from the longer side: 300 by 200 has 9 (300, 150, 75, 37, 18,
    // 9, 4, 2, 1), and 1 by 1 has 1.
    return static_cast<std::uint32_t>(std::bit_width(std::max({w, h, 1u})));
}

Renderer::Parts::Parts(std::shared_ptr<const Gpu> shared) : gpu(std::move(shared)), g(gpu->impl()), kit(kit_of(g)) {
    // Comes before the placeholders, because one_pixel allocates its command buffer from this
    // pool.
    command_pool = g.device->createCommandPoolUnique(vk::CommandPoolCreateInfo{
        .flags = vk::CommandPoolCreateFlagBits::eResetCommandBuffer, .queueFamilyIndex = g.queue_family});
    const std::uint8_t on = 255;
    // Byte 255 in R8Unorm reads as 1.0, so a shader that multiplies by this texture's red changes
    // nothing.
    no_mask = one_pixel(*this, vk::Format::eR8Unorm, std::span(&on, 1));
    const std::array<std::uint8_t, 4> zero{};
    dummy = one_pixel(*this, vk::Format::eR8G8B8A8Unorm, zero);
    make_look_parts(*this);
}

Renderer::Renderer(std::shared_ptr<const Gpu> gpu) : parts_(std::make_unique<Parts>(std::move(gpu))) {}
Renderer::~Renderer() {
    if (!parts_) return;
    try {
        // Vulkan requires access to a queue to be serialised, and waiting on it counts as access.
        // The wait has to happen here because the members, with all their device objects, are
        // destroyed right after this body. Nothing may escape the try block, as an exception
        // leaving a destructor ends the program.
        std::lock_guard lock(parts_->g.queue_lock);
        parts_->g.queue.waitIdle();
    } catch (const std::exception&) {
        // A lost device has nothing left to wait for.
    }
}

const Timings& Renderer::timings() const { return parts_->timings; }
std::uint64_t Renderer::renders() const { return parts_->renders; }
const std::shared_ptr<const Gpu>& Renderer::gpu() const { return parts_->gpu; }

Encoder Renderer::begin() {
    auto& p = *parts_;
    std::unique_ptr<Encoder::Impl> impl;
    // Reuses an encoder whose frame was finished, along with its pools and buffers. It gets back
    // on the list only through finish or finish_read; one that is simply destroyed takes its
    // resources with it.
    if (!p.free_encoders.empty()) {
        impl = std::move(p.free_encoders.back());
        p.free_encoders.pop_back();
    } else {
        impl = std::make_unique<Encoder::Impl>(p.g, *p.command_pool);
    }
    impl->start();
    return Encoder(std::move(impl));
}

namespace {

// Runs the encoder and waits; false when the device refused the work. A lost device is thrown on
// (vk::DeviceLostError): only a new device helps, which `render` makes.
bool run(Renderer::Parts& p, Encoder::Impl& e) {
    try {
        e.cmd->end();
        e.recording = false;
        // A fence must be unsignalled when it is submitted, and this one is still signalled if the
        // encoder has run before.
        p.g.device->resetFences(*e.fence);
        auto waited = p.g.submit_wait(*e.cmd, *e.fence);
        // Covers results that are not thrown, such as a timeout.
        if (waited != vk::Result::eSuccess) {
            report_gpu_error(vk::to_string(waited));
            return false;
        }
        return true;
    } catch (const vk::DeviceLostError&) {
        // This handler has to stand before the general one: DeviceLostError is also a
        // std::exception and would otherwise be reported and swallowed.
        throw;
    } catch (const std::exception& ex) {
        report_gpu_error(ex.what());
        return false;
    }
}

}  // namespace

void Renderer::finish(Encoder&& encoder) {
    auto& p = *parts_;
    auto t = std::chrono::steady_clock::now();
    // Blocks until the device is done. Refused work is reported inside run and the encoder is
    // still recycled; a lost device throws past the two lines below, so the encoder then stays
    // with its owner.
    run(p, encoder.impl());
    p.timings.gpu_secs += secs_since(t);
    p.free_encoders.push_back(encoder.release());
}

std::vector<std::uint8_t> Renderer::finish_read(Encoder&& encoder, const Target& target) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    const std::uint32_t w = std::max(target.width, 1u);
    const std::uint32_t h = std::max(target.height, 1u);
    // Rows in the read-back buffer are padded to a multiple of 256 bytes: 64 pixels take 256,
    // while 100 pixels need 400 and take 512.
    const vk::DeviceSize row = (w + 63) / 64 * 256;
    // A recycled buffer: every byte is written below (or cleared on failure), and fresh memory would cost the
    // system's page faults on every frame.
    std::vector<std::uint8_t> out = kavro_core::buffers::pictures().take(static_cast<std::size_t>(w) * h * 4);
    // Drops the padding at the end of each source row, so the result is tightly packed at w * 4
    // bytes per row whatever the pitch.
    auto copy_rows = [&](const std::uint8_t* from, vk::DeviceSize pitch) {
        for (std::uint32_t y = 0; y < h; ++y) {
            std::memcpy(out.data() + static_cast<std::size_t>(y) * w * 4, from + y * pitch,
                        static_cast<std::size_t>(w) * 4);
        }
    };
    // A target that nothing has drawn into yet still needs its layout change before it can be
    // read.
    e.prepare(*target.texture);
    if (target.texture->mapped) {
        // A host image is read where it lies once the device has written it.
        vk::MemoryBarrier to_host{.srcAccessMask = vk::AccessFlagBits::eMemoryWrite,
                                  .dstAccessMask = vk::AccessFlagBits::eHostRead};
        e.cmd->pipelineBarrier(vk::PipelineStageFlagBits::eAllCommands, vk::PipelineStageFlagBits::eHost, {}, to_host,
                               {}, {});
        e.keep.push_back(target.texture);
        auto t1 = std::chrono::steady_clock::now();
        bool ok = run(p, e);
        p.timings.gpu_secs += secs_since(t1);
        auto t2 = std::chrono::steady_clock::now();
        if (ok) {
            copy_rows(target.texture->mapped, target.texture->row_pitch);
        } else {
            // The recycled buffer may still hold the pixels of an earlier picture, so a failed
            // frame has to be wiped to transparent black.
            std::fill(out.begin(), out.end(), std::uint8_t{0});
        }
        p.timings.copy_secs += secs_since(t2);
        p.free_encoders.push_back(encoder.release());
        return out;
    }
    // The buffer only grows and is shared by all reads of this renderer. That works because each
    // read waits for the device and copies the rows out before it returns.
    if (!p.readback.buffer || p.readback.size < row * h) {
        p.readback = vkx::host_buffer(p.g, row * h, vk::BufferUsageFlagBits::eTransferDst);
    }
    vkx::barrier(*e.cmd);
    vk::BufferImageCopy region{.bufferOffset = 0,
                               .bufferRowLength = static_cast<std::uint32_t>(row / 4),
                               .bufferImageHeight = 0,
                               .imageSubresource = {vk::ImageAspectFlagBits::eColor, 0, 0, 1},
                               .imageOffset = {0, 0, 0},
                               .imageExtent = {w, h, 1}};
    e.cmd->copyImageToBuffer(*target.texture->image, vk::ImageLayout::eGeneral, *p.readback.buffer, region);
    // Waiting on the fence tells that the copy has ended, but this barrier is what makes its bytes
    // visible to the CPU.
    vk::MemoryBarrier to_host{.srcAccessMask = vk::AccessFlagBits::eTransferWrite,
                              .dstAccessMask = vk::AccessFlagBits::eHostRead};
    e.cmd->pipelineBarrier(vk::PipelineStageFlagBits::eTransfer, vk::PipelineStageFlagBits::eHost, {}, to_host, {}, {});
    auto t1 = std::chrono::steady_clock::now();
    bool ok = run(p, e);
    p.timings.gpu_secs += secs_since(t1);
    auto t2 = std::chrono::steady_clock::now();
    if (ok) {
        copy_rows(p.readback.mapped, row);
    } else {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
    }
    p.timings.copy_secs += secs_since(t2);
    p.free_encoders.push_back(encoder.release());
    return out;
}

Target Renderer::target(Encoder& encoder, std::uint32_t w, std::uint32_t h, std::uint32_t levels) {
    // One-level targets are host images where the device makes them, so that a frame is read back without a copy.
    auto img = levels <= 1 ? vkx::host_image(parts_->g, w, h, COLOUR_USAGE) : nullptr;
    if (!img) img = vkx::image(parts_->g, vk::Format::eR8G8B8A8Unorm, w, h, 1, levels, COLOUR_USAGE);
    encoder.impl().prepare(*img);
    // Its layout change is recorded now: it lives until the frame has run, even when its holder lets it go sooner.
    encoder.impl().keep.push_back(img);
    return Target{img, img->width, img->height};
}

namespace {

// A picture larger than the device takes is scaled down (nearest pixel, aspect kept) instead of refused; one
// without all its bytes keeps only its size and shows as transparent.
Picture fit_to_limit(const Picture& picture, std::uint32_t limit) {
    const auto [w, h] = texture_size(picture.width, picture.height, limit);
    // Counted in 64 bits, as 40000 by 40000 pixels at 4 bytes would overflow 32.
    const bool complete = picture.pixels && picture.pixels->size() >= std::size_t{picture.width} * picture.height * 4;
    // A picture that fits is handed back as it is, even with bytes missing; write_rows deals with
    // that case.
    if (w == picture.width && h == picture.height) return picture;
    if (!complete) return Picture{picture.key, nullptr, w, h, picture.origin};
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t{w} * h * 4);
    const auto& src = *picture.pixels;
    for (std::uint32_t y = 0; y < h; ++y) {
        // Maps an output row to a source row by integer division: from 8 rows to 4, row 3 reads 3
        // * 8 / 4 = 6. Columns work the same way.
        const std::size_t sy = std::min<std::size_t>(std::size_t{y} * picture.height / h, picture.height - 1);
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t sx = std::min<std::size_t>(std::size_t{x} * picture.width / w, picture.width - 1);
            std::memcpy(bytes->data() + (std::size_t{y} * w + x) * 4, src.data() + (sy * picture.width + sx) * 4, 4);
        }
    }
    return Picture{picture.key, bytes, w, h, picture.origin};
}

// The image a picture of w by h with `levels` levels is written into: the image of `into` unless this frame wrote
// it already (its commands still have to read those pixels), else a new host image or device image.
std::shared_ptr<vkx::Image> upload_image(Renderer::Parts& p, const Encoder::Impl& e, std::uint32_t w, std::uint32_t h,
                                         std::uint32_t levels, const Tex* into, bool host) {
    std::shared_ptr<vkx::Image> img;
    // The serial matters only for host images. Those are written by the CPU at once, while
    // recorded commands run later, so a second write in one frame would also change what the
    // earlier commands see. Writes to device images are recorded and happen in order.
    if (into && into->texture && into->width() == w && into->height() == h && into->levels() == levels &&
        (!host || (into->texture->mapped && into->texture->host_written != e.serial))) {
        img = into->texture;
    } else if (host) {
        img = vkx::host_image(p.g, w, h, COLOUR_USAGE);
    }
    // Also the way out when no host image could be made.
    if (!img) img = vkx::image(p.g, vk::Format::eR8G8B8A8Unorm, w, h, 1, levels, COLOUR_USAGE);
    return img;
}

// The picture's rows written at `dst`, `pitch` bytes apart; whether every pixel is opaque.
bool write_rows(const Picture& picture, std::uint8_t* dst, std::size_t pitch, std::uint32_t w, std::uint32_t h,
                PictureAlpha alpha) {
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    const std::size_t bytes = row * h;
    const std::uint8_t* src = picture.pixels ? picture.pixels->data() : nullptr;
    const std::size_t have = picture.pixels ? picture.pixels->size() : 0;
    // The sizes are checked as well as the bytes because upload raises a zero side to 1, so w and
    // h alone would not show that the picture is empty.
    const bool complete = picture.width > 0 && picture.height > 0 && have >= bytes;
    // Row by row, each read once from memory: an opaque row is copied as it is (premultiplying leaves an opaque
    // pixel as it was), another premultiplied unless it already is.
    bool opaque = complete;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* out = dst + y * pitch;
        if (!complete) {
            // A picture without all its bytes shows as transparent rather than reading past its end.
            std::memset(out, 0, row);
            continue;
        }
        const std::uint8_t* in = src + y * row;
        std::uint8_t all = 255;
        // ANDing the alphas gives 255 only if each of them is 255, since any lower value clears at
        // least one bit: 255 & 254 is 254.
        for (std::size_t i = 3; i < row; i += 4) all &= in[i];
        opaque = opaque && all == 255;
        if (all == 255 || alpha == PictureAlpha::Premultiplied) {
            std::memcpy(out, in, row);
        } else {
            for (std::size_t i = 0; i < row; i += 4) {
                const unsigned a = in[i + 3];
                // Adding 127 rounds to the nearest value instead of down: colour 200 at alpha 128
                // gives (25600 + 127) / 255 = 100, and alpha 0 gives 0.
                for (int c = 0; c < 3; ++c) out[i + c] = static_cast<std::uint8_t>((in[i + c] * a + 127) / 255);
                out[i + 3] = static_cast<std::uint8_t>(a);
            }
        }
    }
    return opaque;
}

}  // namespace

Tex Renderer::upload(Encoder& encoder, const Picture& original, std::uint32_t levels, const Tex* into,
                     PictureAlpha alpha) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    const std::uint32_t limit = p.g.properties.limits.maxImageDimension2D;
    // Planes are scaled to fit on the GPU while they are made into RGBA; planes without all their bytes show as
    // transparent like any picture without them.
    const bool planes = original.planes && original.width > 0 && original.height > 0;
    const bool whole_planes =
        planes && original.pixels && original.pixels->size() >= planes_bytes(original.width, original.height);
    const Picture picture = planes ? Picture{original.key,    whole_planes ? original.pixels : nullptr,
                                             original.width,  original.height,
                                             original.origin, original.planes}
                                   : fit_to_limit(original, limit);
    const auto [w, h] = planes ? texture_size(picture.width, picture.height, limit)
                               : std::array{std::max(picture.width, 1u), std::max(picture.height, 1u)};
    // 0 becomes 1, and more levels than the size allows are cut: asking for 20 at 256 by 256 gives
    // 9.
    levels = std::clamp(levels, 1u, full_chain(w, h));
    // A one-level RGBA picture is written straight into a host image, where the device makes them.
    const bool host = !whole_planes && levels == 1 && p.g.host_images;
    const std::shared_ptr<vkx::Image> img = upload_image(p, e, w, h, levels, into, host);
    e.prepare(*img);
    if (whole_planes) {
        planes_into(p, e, picture, img);
        // Marked opaque without looking at the pixels, unlike the RGBA path below, where
        // write_rows decides.
        Tex tex{picture.key, img, true};
        mips_into(encoder, tex, levels);
        return tex;
    }
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    const std::size_t bytes = row * h;
    // The rows are written into the host image, or into staging memory copied into the image by the device.
    std::uint8_t* dst = img->mapped;
    std::size_t pitch = img->row_pitch;
    if (dst) {
        // Marks the image as written in this frame, so that upload_image will not hand it out for
        // another host write before the frame has run.
        img->host_written = e.serial;
    } else {
        auto slice = e.staging.take(bytes);
        vkx::barrier(*e.cmd);
        // The copy is recorded before the staging memory is filled. That is fine because it runs
        // only on submit, and write_rows below fills the slice before upload returns. No row
        // length is passed, so the rows must be packed tightly, hence the pitch of exactly one
        // row.
        vkx::copy_into(*e.cmd, slice.buffer, slice.offset, *img);
        dst = slice.data;
        pitch = row;
    }
    const bool opaque = write_rows(picture, dst, pitch, w, h, alpha);
    Tex tex{picture.key, img, opaque};
    mips_into(encoder, tex, levels);
    return tex;
}

const Tex* Renderer::texture_of(const std::string& source_key) const {
    // Null means the key is not in the cache. The pointer leads into the cache itself, so it must
    // not be held past the removal of its entry.
    auto it = parts_->textures.find(source_key);
    return it == parts_->textures.end() ? nullptr : &it->second;
}

const Tex& Renderer::solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    auto& p = *parts_;
    std::array<std::uint8_t, 4> key{r, g, b, a};
    auto it = p.solids.find(key);
    if (it != p.solids.end()) return it->second;
    // The first request for a colour submits work of its own and waits for it, so it needs no
    // encoder; later ones are only a lookup. The bytes go in as given, without premultiplying.
    Tex tex = one_pixel(p, vk::Format::eR8G8B8A8Unorm, key);
    tex.opaque = a == 255;
    return p.solids.emplace(key, std::move(tex)).first->second;
}

void Renderer::clear_pass(Encoder& encoder, const Target& target, const Colour& colour) {
    // With no pipeline in the pass, run_pass only clears, and it clears level 0 alone.
    run_pass(encoder.impl(), target.texture, 0, Pass{{}, {}, {}, colour});
}

}  // namespace kavro_render::gpu
