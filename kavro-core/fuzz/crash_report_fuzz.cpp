// A crash report file read back at start: arbitrary bytes are cleaned or refused, and a cleaned report keeps its
// limits and reads back the same when written again.
#include <cstdint>
#include <cstdlib>

#include "kavro_core/crash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto report = kavro_core::crash::clean_report_text(text);
    if (!report) return 0;
    if (report->detail && report->detail->size() > 1200 * 4) std::abort();
    if (report->page && report->page->front() != '/') std::abort();
    if (kavro_core::crash::crash_message(*report).size() > 2000 * 4) std::abort();
    const auto again = kavro_core::crash::clean_report_text(kavro_core::crash::report_text(*report));
    if (!again || *again != *report) std::abort();
    return 0;
}
