// GLSL 450 to SPIR-V with glslang's C++ API, then SPIRV-Tools' validator: a module that the validator refuses
// never reaches the driver, which would otherwise be free to crash on it.

#include <algorithm>
#include <sstream>
#include <tuple>

#include <glslang/Include/Types.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/libspirv.hpp>

#include "detail/kept.h"
#include "detail/spirv.h"
#include "gpu/vk.h"

namespace kavro_render::detail {
namespace {

// The block is an array of one (parameter_block.h): it is named "_U[0]" and its members "_U.<name>".
constexpr std::string_view BLOCK = "_U[0]";
constexpr std::string_view PREFIX = "_U.";

void read_block(const glslang::TProgram& linked, Compiled& out) {
    int block_index = -1;
    for (int b = 0; b < linked.getNumUniformBlocks(); ++b) {
        const auto& block = linked.getUniformBlock(b);
        if (block.name == BLOCK) {
            block_index = b;
            out.block_size = static_cast<std::uint32_t>(std::max(block.size, 0));
        }
    }
    if (block_index < 0) {
        return;
    }
    for (int i = 0; i < linked.getNumUniformVariables(); ++i) {
        const auto& v = linked.getUniform(i);
        const auto* type = v.getType();
        if (v.index != block_index || !v.name.starts_with(PREFIX) || type == nullptr || v.offset < 0) {
            continue;
        }
        BlockField f;
        f.name = v.name.substr(PREFIX.size());
        f.offset = static_cast<std::uint32_t>(v.offset);
        f.is_float = type->getBasicType() == glslang::EbtFloat;
        f.is_scalar = type->isScalar();
        f.is_vector = type->isVector();
        f.is_matrix = type->isMatrix();
        f.is_array = type->isArray();
        f.vector_size = f.is_vector ? static_cast<std::uint32_t>(type->getVectorSize()) : 1;
        if (f.is_matrix) {
            f.matrix_cols = static_cast<std::uint32_t>(type->getMatrixCols());
            f.matrix_rows = static_cast<std::uint32_t>(type->getMatrixRows());
        }
        if (f.is_array) {
            f.array_size = static_cast<std::uint32_t>(std::max(type->getOuterArraySize(), 0));
            f.array_stride = static_cast<std::uint32_t>(std::max(v.arrayStride, 0));
        }
        out.fields.push_back(std::move(f));
    }
}

tl::expected<Compiled, std::string> compile_now(std::string_view glsl, Stage stage, bool reflect) {
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });

    const auto lang = stage == Stage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(lang);
    const char* text = glsl.data();
    const char* names[] = {"glsl"};
    const int length = static_cast<int>(glsl.size());
    shader.setStringsWithLengthsAndNames(&text, &length, names, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, lang, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_3);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_6);
    shader.setEntryPoint("main");
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
    if (!shader.parse(GetDefaultResources(), 450, false, messages)) {
        return tl::make_unexpected(std::string(shader.getInfoLog()));
    }
    glslang::TProgram linked;
    linked.addShader(&shader);
    if (!linked.link(messages)) {
        return tl::make_unexpected(std::string(linked.getInfoLog()));
    }

    Compiled out;
    glslang::SpvOptions options;
    options.validate = false;
    glslang::GlslangToSpv(*linked.getIntermediate(lang), out.module, &options);

    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
    std::string problems;
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        problems += message;
        problems += '\n';
    });
    if (!tools.Validate(out.module)) {
        return tl::make_unexpected("invalid SPIR-V: " + problems);
    }
    if (reflect) {
        linked.buildReflection(EShReflectionAllBlockVariables);
        read_block(linked, out);
    }
    return out;
}

// The modules compiled so far in this process, by stage, reflection and program text: every renderer compiles the
// same built-in passes (a new one after a lost device, the export's beside the preview's, the thumbnails'), and the
// front end and the validator cost far more than a copy of their result. Only modules that compiled are kept.
using KeptModules = Kept<std::tuple<Stage, bool, std::string>, Compiled>;

}  // namespace

tl::expected<Compiled, std::string> compile(std::string_view glsl, Stage stage, bool reflect) {
    auto& kept = KeptModules::process();
    if (const auto found = kept.find(std::tuple(stage, reflect, glsl))) return *found;
    auto made = compile_now(glsl, stage, reflect);
    if (made) {
        kept.keep(std::tuple(stage, reflect, std::string(glsl)), *made,
                  glsl.size() + made->module.size() * sizeof(std::uint32_t));
    }
    return made;
}

std::string first_lines(const std::string& log, int lines) {
    std::istringstream in(log);
    std::string line;
    std::string out;
    for (int i = 0; i < lines && std::getline(in, line); ++i) {
        out += (i ? " | " : "") + line;
    }
    return out;
}

}  // namespace kavro_render::detail

namespace kavro_render::gpu::vkx {

tl::expected<std::vector<std::uint32_t>, std::string> compile(std::string_view glsl, Stage stage) {
    auto made = detail::compile(glsl, stage == Stage::Vertex ? detail::Stage::Vertex : detail::Stage::Fragment, false);
    if (!made) {
        return tl::make_unexpected(std::move(made.error()));
    }
    return std::move(made->module);
}

}  // namespace kavro_render::gpu::vkx
