// The ffmpeg tool's commands of the tests and benchmarks that make media with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_test::ffmpeg {

/// The x265 settings of one thread: its thread pool and its frame threads.
inline constexpr std::string_view X265_ONE_THREAD = "pools=1:frame-threads=1";

/// `command` (the ffmpeg tool's whole command, its one output file last) made to write the same bytes on any
/// machine and in every run:
/// - every encoder of the output runs on one thread. Left to themselves the encoders start as many threads as the
///   process may use cores, and libx264, libx265 and the slice-threaded encoders decide differently with them: a
///   clip made on two cores is not the clip made on fifteen. `-threads` alone sets only x265's frame threads, so an
///   HEVC encode is also given one thread pool (its own `-x265-params` kept);
/// - the container leaves out what it would draw at random (Matroska's and WebM's identifiers, Ogg's serial
///   numbers), through the output's `+bitexact` (its own `-fflags` kept).
[[nodiscard]] inline std::vector<std::string> reproducible(std::vector<std::string> command) {
    if (command.size() < 2) return command;
    // Options after the last input belong to the output, which is the last word.
    std::size_t outputs_from = 1;
    for (std::size_t i = 1; i + 1 < command.size(); ++i) {
        if (command[i] == "-i") outputs_from = i + 2;
    }
    const auto add_to = [&](std::string_view option, std::string_view value, std::string_view joiner) {
        const std::size_t output = command.size() - 1;
        for (std::size_t i = outputs_from; i + 1 < output; ++i) {
            if (command[i] != option) continue;
            std::string& held = command[i + 1];
            held += held.empty() ? std::string(value) : std::string(joiner) + std::string(value);
            return;
        }
        command.insert(command.begin() + static_cast<std::ptrdiff_t>(output),
                       {std::string(option), std::string(value)});
    };
    if (std::find(command.begin(), command.end(), "libx265") != command.end()) {
        add_to("-x265-params", X265_ONE_THREAD, ":");
    }
    add_to("-fflags", "+bitexact", "");
    command.insert(command.end() - 1, {"-threads", "1"});
    return command;
}

}  // namespace kavro_test::ffmpeg
