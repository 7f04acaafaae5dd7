// The one compiled copy of fmt's formatting engine in a clang build, which every batch declared by
// cmake/fmt-shared.h calls instead of compiling its own (fmt's library holds g++'s copy under names clang does not
// use). The definition is fmt's own, from the headers every batch reads, compiled with the build's flags.
#include "fmt-shared.h"

#ifndef KAVRO_FMT_ENGINE_DECLARED
#error "fmt-shared.h declares no engine for this compiler and fmt release: kavro_fmt_engine is not needed"
#endif

FMT_BEGIN_NAMESPACE
namespace detail {
template FMT_API void vformat_to(buffer<char>&, string_view, basic_format_args<FMT_BUFFER_CONTEXT(char)>, locale_ref);
}  // namespace detail
FMT_END_NAMESPACE
