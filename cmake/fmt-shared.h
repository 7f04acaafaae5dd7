// Included first by every batch of a batched build (kavro_unity in cmake/KavroCompiler.cmake).
//
// fmt's shared library holds the one compiled copy of the formatting engine, detail::vformat_to<char>, but
// fmt 9's headers do not declare it as instantiated there, so every batch that calls fmt::format_to (or a
// formatter of our own types, which writes through ctx.out()) compiled and optimised its own copy of the engine
// and of the number writers beneath it: five to seven seconds of such a batch's time under the sanitizers. This
// declaration has the batch call the library's copy instead. The code is fmt's own, from the same release as these
// headers, so every call formats as before.
#pragma once

#include <fmt/format.h>

FMT_BEGIN_NAMESPACE
namespace detail {
extern template FMT_API void vformat_to(buffer<char>&, string_view, basic_format_args<FMT_BUFFER_CONTEXT(char)>,
                                        locale_ref);
}  // namespace detail
FMT_END_NAMESPACE
