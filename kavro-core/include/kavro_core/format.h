// Number and timecode texts the editor shows and writes. Every function is pure and never fails.
#pragma once

#include <string>
#include <string_view>

namespace kavro_core::format {

/// `x` with `decimals` digits after the point, rounded as a script engine's toFixed does: a value whose exact
/// decimal form sits on a tie within 30 digits past the last kept one rounds away from zero, any other
/// rounds to the nearest. Never uses an exponent; "NaN", "Infinity", "-Infinity" for non-finite values; a
/// negative number that rounds to zero keeps its sign ("-0.00"), negative zero does not. Counts above
/// 65,505 are treated as 65,505.
[[nodiscard]] std::string to_fixed(unsigned decimals, double x);

/// "m:ss.cc" under one hour, "h:mm:ss.cc" from one hour on (hours not capped), to the nearest hundredth.
/// Zero, negative and non-finite seconds give "0:00.00".
[[nodiscard]] std::string format_timecode(double seconds);

/// A length as it reads wherever one is shown (a video on its cards, home, History and export, a clip, a sound):
/// "m:ss", "h:mm:ss" from one hour on, to the nearest whole second, halves up (14.94 s reads "0:15", 59.5 s "1:00").
/// Zero, negative and non-finite seconds read "0:00".
[[nodiscard]] std::string length_text(double seconds);

/// "hh<sep>mm<sep>ss<sep>ff" for a whole frame rate (0 counts as 1), each field at least two digits.
/// Negative and non-finite seconds count as 0.
[[nodiscard]] std::string frame_timecode(unsigned fps, std::string_view sep, double seconds);

/// Drop-frame timecode "hh:mm:ss;ff": the 59.94 fps rules when `fps` is 59.94, the 29.97 rules otherwise.
/// Negative and non-finite seconds count as 0.
[[nodiscard]] std::string drop_frame_timecode(double seconds, double fps);

/// The player's clock text of `t` seconds: with `frames`, a frame timecode at the rate rounded to whole frames
/// (drop-frame at 29.97 and 59.94 when `drop_frame`; an unusable rate counts as the default); otherwise minutes,
/// seconds and hundredths, with hours from one hour on.
[[nodiscard]] std::string clock_text(double t, double fps, bool frames, bool drop_frame);

}  // namespace kavro_core::format
