// A library effect or transition program: its GLSL source and its parameter table.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/programs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kavro_render::lab {

namespace json = kavro_core::json;

// The program records and their reading are the core's.
using kavro_core::programs::BoolParam;
using kavro_core::programs::ColorParam;
using kavro_core::programs::FloatParam;
using kavro_core::programs::IntParam;
using kavro_core::programs::LabImpl;
using kavro_core::programs::Param;
using kavro_core::programs::ParamOption;
using kavro_core::programs::SelectParam;

/// The ordered (uniform name, numbers) pairs a program receives on a draw.
using Uniforms = std::vector<std::pair<std::string, std::vector<double>>>;

}  // namespace kavro_render::lab
