/*
 * Reads the program texts from embedded JSON and hands out one program's source at a time, with
 * the shared header in front and the particle cap filled in. programs() parses the JSON once, on
 * first use, and keeps the result for the life of the process.
 */
#include "kavro_qm/programs.h"

#include <cstdlib>

#include <fmt/format.h>

#include "detail/embedded.h"
#include "kavro_core/json.h"

namespace kavro_qm::programs {

std::optional<Programs> Programs::of(std::string_view text) {
    auto parsed = kavro_core::json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto& o = parsed->get_object();
    Programs p;
    if (const auto* h = o.if_contains("header"); h && h->is_string()) p.header = std::string(h->get_string());
    if (const auto* cap = o.if_contains("particleCap")) {
        // A cap that is negative, fractional or beyond 32 bits is ignored, and the field keeps its
        // default.
        if (cap->is_int64() && cap->get_int64() >= 0 && cap->get_int64() <= 0xffffffff) {
            p.particle_cap = static_cast<std::uint32_t>(cap->get_int64());
        } else if (cap->is_uint64() && cap->get_uint64() <= 0xffffffff) {
            p.particle_cap = static_cast<std::uint32_t>(cap->get_uint64());
        }
    }
    if (const auto* list = o.if_contains("programs"); list && list->is_object()) {
        for (const auto& [name, text] : list->get_object()) {
            // A program that is not a string is kept under its name with an empty text, so
            // source() returns the header alone for it and not nullopt.
            p.programs[std::string(name)] = text.is_string() ? std::string(text.get_string()) : std::string();
        }
    }
    return p;
}

std::optional<std::string> Programs::source(std::string_view name) const {
    const auto it = programs.find(name);
    if (it == programs.end()) return std::nullopt;
    std::string text = header + "\n" + it->second;
    const std::string cap = std::to_string(particle_cap);
    // The 8 is the length of "__MAXP__". The search goes on behind the inserted digits, so text
    // already filled in is not scanned again.
    for (auto at = text.find("__MAXP__"); at != std::string::npos; at = text.find("__MAXP__", at + cap.size())) {
        text.replace(at, 8, cap);
    }
    return text;
}

const Programs& programs() {
    static const Programs p = [] {
        auto read = Programs::of(detail::programs_json());
        // The process stops here, since programs() returns a reference and has no way to report a
        // failure.
        if (!read) {
            fmt::print(stderr, "programs.json\n");
            std::abort();
        }
        return std::move(*read);
    }();
    return p;
}

}  // namespace kavro_qm::programs
