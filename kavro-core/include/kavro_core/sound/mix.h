// Records of the sound mix shared with the document model.
#pragma once

namespace kavro_core::sound::mix {

/// One short piece of a clip that plays along a speed curve; the mix resamples the clip's sound piece by piece.
struct CurvePiece {
    double start = 0;          ///< seconds since the clip's timeline start
    double end = 0;            ///< seconds since the clip's timeline start
    double source_offset = 0;  ///< source seconds played by `start`, counted from the clip's video offset
    double rate = 1;           ///< mean source seconds per timeline second over the piece

    bool operator==(const CurvePiece&) const = default;
};

}  // namespace kavro_core::sound::mix
