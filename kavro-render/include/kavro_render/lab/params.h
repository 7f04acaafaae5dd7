// Parameter values of library effects and transitions: the values a clip keeps, cleaned against a program's table,
// and the uniforms the program receives.
#pragma once

#include "kavro_core/json.h"
#include "kavro_render/lab/program.h"

#include <array>
#include <optional>
#include <vector>

namespace kavro_render::lab::params {

namespace json = kavro_core::json;

/// The library's number rule: a whole number below 9e15 in magnitude an integer, another finite number a float,
/// anything else null.
[[nodiscard]] json::Value num(double x);
/// A bool as 1 or 0, a number as itself, an array element by element (non-numbers 0); none for anything else.
[[nodiscard]] std::optional<std::vector<double>> numbers(const json::Value& v);
// Reading a colour is the core's.
using kavro_core::programs::colour_of;
/// An int clamped and rounded half up, a float clamped; others unchanged. A table whose min exceeds its max
/// clamps between the two bounds the other way round.
[[nodiscard]] double clamp_param(const Param& param, double v);
/// The values that fit the parameter table, clamped, in table order; keys the table lacks are dropped.
[[nodiscard]] json::Object params_for(const std::vector<Param>& parameters, const json::Value* values);
/// The fixed uniforms, then one uniform per parameter from the values or its default; a name set twice keeps its
/// first place.
[[nodiscard]] Uniforms resolve_uniforms(const LabImpl& program, const json::Object& values);
/// A values object as it may be kept: at most 24 entries with identifier keys of 1 to 40 bytes and plain values;
/// none when nothing is left.
[[nodiscard]] std::optional<json::Object> clean_param_values(const json::Value* v);

}  // namespace kavro_render::lab::params
