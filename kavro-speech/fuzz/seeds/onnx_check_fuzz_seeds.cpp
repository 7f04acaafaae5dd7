// Writes the seeds of the model structure check's fuzz target into the folder given: a whole small model, one
// whose weights name another file, and one with another input.
#include <filesystem>
#include <fstream>

#include "onnx_bytes.h"

namespace fs = std::filesystem;

namespace {
void write(const fs::path& file, const onnx_bytes::Bytes& b) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    write(folder / "header.bin", onnx_bytes::model("input_ids", "pooler_output"));
    write(folder / "external.bin", onnx_bytes::model("input_ids", "pooler_output", true));
    write(folder / "other.bin", onnx_bytes::model("pixel_values", "logits"));
    return 0;
}
