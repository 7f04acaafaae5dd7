// Included first by every batch of a batched build (kavro_unity in cmake/KavroCompiler.cmake).
//
// fmt's shared library holds the one compiled copy of the formatting engine, detail::vformat_to<char>, but
// fmt 9's headers do not declare it as instantiated there, so every batch that calls fmt::format_to (or a
// formatter of our own types, which writes through ctx.out()) compiled and optimised its own copy of the engine
// and of the number writers beneath it: a quarter to a third of such a batch's time (a batch of kavro_core that
// formats this way: 17 s against 12 s with g++). This declaration has the batch call the one compiled copy instead.
// The code is fmt's own, from the same release as these headers, so every call formats as before.
#pragma once

#include <fmt/format.h>

// The declaration is fmt 9's (the release installed here); later releases changed the engine's parameters.
//
// Under g++, which built fmt's library, the copy is the library's. clang spells the engine's name differently in
// the object file (the `std::is_same` inside its parameters' types), so it finds no such function in the library:
// its copy is compiled once by cmake/fmt-engine.cpp into kavro_fmt_engine, which every target that links fmt also
// links, and only those targets see KAVRO_FMT_ENGINE (the top CMakeLists.txt sets both on fmt's target).
#if FMT_VERSION >= 90000 && FMT_VERSION < 100000 && \
    ((defined(__GNUC__) && !defined(__clang__)) || (defined(__clang__) && defined(KAVRO_FMT_ENGINE)))
FMT_BEGIN_NAMESPACE
namespace detail {
extern template FMT_API void vformat_to(buffer<char>&, string_view, basic_format_args<FMT_BUFFER_CONTEXT(char)>,
                                        locale_ref);
}  // namespace detail
FMT_END_NAMESPACE
#define KAVRO_FMT_ENGINE_DECLARED 1
#endif
