// The library of kept effects and transitions: the content library's effect and transition programs with their
// parameter tables, read into one immutable catalogue that the whole process shares and that is replaced whole.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_render/lab/program.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kavro_render::lab {

// A library transition and its reading are the core's.
using kavro_core::programs::Easing;
using kavro_core::programs::lab_entry_of;
using kavro_core::programs::LabEntry;

struct KeptTransition {
    std::string name;                       ///< what projects store ("dissolve", "lab:wave")
    std::string title;                      ///< the display name
    std::shared_ptr<const LabEntry> entry;  ///< none for the built-in transitions, drawn by their steps
};

struct KeptEffect {
    std::string name;
    std::string title;
    std::string group;  ///< a known effect group, else "basic"
    std::shared_ptr<const LabImpl> imp;
};

/// The catalogue. Built once by `of` and never changed.
struct LabLibrary {
    std::vector<KeptTransition> transitions;  ///< in item order
    std::vector<KeptEffect> effects;          ///< in item order
    std::unordered_map<std::string, std::size_t> transition_index;
    std::unordered_map<std::string, std::size_t> effect_index;
    std::unordered_set<std::string> clips;  ///< names of kept animation clips

    /// Reads the content library's items; items that do not read are left out, and a repeated name keeps its
    /// first item.
    [[nodiscard]] static LabLibrary of(const kavro_core::library::Library& library);
    /// The transition of that exact name, or none.
    [[nodiscard]] const KeptTransition* kept(std::string_view name) const;
    /// The effect of that exact name, or none.
    [[nodiscard]] const KeptEffect* effect(std::string_view name) const;
};

/// The current library (a fresh empty one before the first `set_library`). Any thread; the caller keeps its copy.
[[nodiscard]] std::shared_ptr<const LabLibrary> library();
/// Replaces the current library; holders of the previous one keep it.
void set_library(std::shared_ptr<const LabLibrary> library);

/// Notes that library program `id` could not be made into something drawable (it did not compile), so what draws
/// it falls back; any thread.
void note_failed_program(std::string_view id);
/// The programs noted as failed since the last call, each given once in the life of the process, in the order
/// noted; any thread.
[[nodiscard]] std::vector<std::string> take_failed_programs();

}  // namespace kavro_render::lab
