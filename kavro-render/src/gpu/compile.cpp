// GLSL 450 to SPIR-V with glslang's C++ API, then SPIRV-Tools' validator: a module that the validator refuses
// never reaches the driver, which would otherwise be free to crash on it.

#include <mutex>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/libspirv.hpp>

#include "gpu/vk.h"

namespace kavro_render::gpu::vkx {

tl::expected<std::vector<std::uint32_t>, std::string> compile(std::string_view glsl, Stage stage) {
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });

    auto lang = stage == Stage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(lang);
    const char* text = glsl.data();
    const int length = static_cast<int>(glsl.size());
    shader.setStringsWithLengths(&text, &length, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, lang, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_3);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_6);
    shader.setEntryPoint("main");
    auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
    if (!shader.parse(GetDefaultResources(), 450, false, messages)) {
        return tl::make_unexpected(std::string(shader.getInfoLog()));
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) return tl::make_unexpected(std::string(program.getInfoLog()));

    std::vector<std::uint32_t> spirv;
    glslang::SpvOptions options;
    options.validate = false;
    glslang::GlslangToSpv(*program.getIntermediate(lang), spirv, &options);

    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
    std::string problems;
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        problems += message;
        problems += '\n';
    });
    if (!tools.Validate(spirv)) return tl::make_unexpected("invalid SPIR-V: " + problems);
    return spirv;
}

}  // namespace kavro_render::gpu::vkx
