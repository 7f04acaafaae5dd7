// The content library's text looks, text motions and text templates as typed entries: reading them from library
// items (items of the wrong shape give nothing), the category chips of the panels and the filter by category and
// typed search. Nothing is ever written back; every function is pure.
#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::registry {

/// A text look of the library.
struct LookPreset {
    std::string id;
    std::string name;
    std::string kind;      ///< "effect" or "style"
    std::string category;  ///< one of the look category ids
    std::string family;    ///< at most 60 UTF-16 code units
    std::vector<std::string> tags;
    bool trending = false;
    std::string description;                       ///< at most 400 UTF-16 code units
    std::optional<boost::json::value> typography;  ///< an object without "fontSize"
    boost::json::value look;
    std::optional<std::string> sample;   ///< at most 40 UTF-16 code units
    std::optional<std::string> preview;  ///< a backdrop name
    bool operator==(const LookPreset&) const = default;
};

/// A text motion of the library.
struct MotionEntry {
    std::string id;     ///< without the "anim:text:" prefix of the item id
    std::string phase;  ///< "in", "out", "loop" or empty
    std::string name;
    std::string category = "basic";
    std::string target = "object";
    std::vector<std::string> tags;
    std::string description;
    boost::json::value motion;  ///< the whole motion object
    bool operator==(const MotionEntry&) const = default;
};

/// A text template of the library.
struct TemplateEntry {
    std::string id;
    std::string name;
    std::string category;  ///< one of the template category ids
    std::vector<std::string> tags;
    std::string description;
    std::optional<std::string> preview;
    boost::json::value scene;
    bool operator==(const TemplateEntry&) const = default;
};

}  // namespace kavro_text::registry
