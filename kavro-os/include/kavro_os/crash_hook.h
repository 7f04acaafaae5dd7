#pragma once
// The last words of a crashing process: fatal signals (segmentation fault, bus error, arithmetic error, illegal
// instruction, abort) and uncaught exceptions are caught once, a writer given by the program is called with what
// is known, and the process then ends as it would have without the hook (the same signal, so the same exit
// status).

#include <string_view>

namespace kavro_os::crash_hook {

/// Called once, on the thread that crashed, with a short reason ("panic") and the detail (the signal or the
/// exception's message, then the call stack's addresses). It runs while the process is failing: it should write
/// one file and return. A writer that hangs is cut off after 5 seconds.
using Writer = void (*)(std::string_view reason, std::string_view detail);

/// Installs the hook for the whole process; a second call replaces the writer.
void install(Writer writer);

}  // namespace kavro_os::crash_hook
