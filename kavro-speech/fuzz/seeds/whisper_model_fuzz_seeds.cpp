// Writes the seeds of the speech model fuzz target into the folder given: small models of the real layout (sound and
// text positions cut to one, no listed tokens), one of them quantised, and files the structure check must refuse
// that differ from an accepted one in a single size or record. Mutating these reaches the tensor records at once,
// where bytes from nowhere would first have to find the magic and a dozen sizes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "whisper_model.h"

namespace fs = std::filesystem;
namespace t = kavro_speech::testing;

namespace {

t::Shape small(std::int32_t ftype, std::int32_t state) {
    t::Shape s;
    s.ftype = ftype;
    s.state = state;
    s.audio_ctx = 1;
    s.text_ctx = 1;
    s.tokens = 0;
    return s;
}

void every_matrix_in_half_floats(std::vector<t::Record>& records) {
    for (t::Record& r : records) {
        if (r.ne.size() == 2 && r.name.ends_with("weight")) r.type = t::F16;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    t::write_whisper(folder / "f16-1.bin", small(1, 1));
    t::Shape listed = small(1, 1);
    listed.tokens = 16;
    t::write_whisper(folder / "f16-1-tokens.bin", listed);
    t::write_whisper(folder / "q4_0-32.bin", small(2, 32));
    // Quantised sizes whose rows end inside a block, with their matrices stored as 16-bit floats.
    t::Shape q4 = small(2, 1);
    q4.edit = every_matrix_in_half_floats;
    t::write_whisper(folder / "q4_0-1-as-f16.bin", q4);
    t::Shape q5 = small(8, 1);
    q5.edit = every_matrix_in_half_floats;
    t::write_whisper(folder / "q5_0-1-as-f16.bin", q5);
    t::write_whisper(folder / "ftype-4.bin", small(4, 1));
    t::Shape twice = small(1, 1);
    twice.edit = [](std::vector<t::Record>& records) {
        for (t::Record& r : records) {
            if (r.name == "decoder.ln.bias") r.name = "decoder.ln.weight";
        }
    };
    t::write_whisper(folder / "tensor-twice.bin", twice);
    t::Shape bands = small(1, 1);
    bands.filter_bands = 40;
    t::write_whisper(folder / "filter-bands-40.bin", bands);
    // The header alone.
    std::ifstream whole(folder / "f16-1.bin", std::ios::binary);
    std::string head(48, '\0');
    whole.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(folder / "header.bin", std::ios::binary) << head;
    return 0;
}
