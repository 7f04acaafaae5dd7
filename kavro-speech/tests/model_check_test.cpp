// The structure check of hand-placed model files over the stand-in networks the build encodes, and over bytes
// written here field by field: what passes, what is damaged, what lacks the input or output the caller uses, and a
// weight kept in another file.
#include "kavro_speech/model_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kavro_os/temp_folder.h"
#include "onnx_bytes.h"
#include "support.h"

namespace kavro_speech::model_check {
namespace {

namespace fs = std::filesystem;
using onnx_bytes::Bytes;
using onnx_bytes::model;

// Reads raw bytes: istreambuf_iterator does not skip whitespace as istream_iterator would. A file
// that can't be opened gives an empty vector, not an error.
Bytes read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ModelCheck, OnnxModelsAreCheckedBeforeTheyAreLoaded) {
    const OnnxShape text{"input_ids", "pooler_output"};
    const Bytes good = model("input_ids", "pooler_output");
    Bytes cut = good;
    // The graph is the last field model() writes, so without its final byte the graph's stated
    // length reaches past the end of the data.
    cut.pop_back();
    Bytes tail = good;
    // 0x08 is field 1 with wire type 0, so a varint should follow.
    tail.push_back(0x08);  // a field key with no value
    Bytes group = good;
    // 0x0b is 1 × 8 + 3: field 1 with wire type 3, the start of a group.
    group.push_back(0x0b);  // a group, which no model message uses
    struct Case {
        const char* name;
        Bytes bytes;
        // Empty when the model must pass; otherwise the exact sentence expected.
        std::optional<std::string> why;
    };
    const Case cases[] = {
        {"whole", good, std::nullopt},
        {"cut short", cut, "it is not a whole ONNX model"},
        {"a dangling key", tail, "it is not a whole ONNX model"},
        {"a group", group, "it is not a whole ONNX model"},
        {"empty", {}, "it is not a whole ONNX model"},
        {"text", Bytes{'{', '"', 'a', '"', '}'}, "it is not a whole ONNX model"},
        {"another input", model("pixel_values", "pooler_output"), "it has no input \u201cinput_ids\u201d"},
        {"another output", model("input_ids", "logits"), "it has no output \u201cpooler_output\u201d"},
        {"external weights", model("input_ids", "pooler_output", true), "its weights are kept in other files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(onnx(c.bytes, text), c.why);
    }
}

TEST(ModelCheck, TheStandInNetworksPassAsFiles) {
    EXPECT_EQ(onnx_file(testing::test_model("siglip_text_ids"), {"input_ids", "pooler_output"}), std::nullopt);
    EXPECT_EQ(onnx_file(testing::test_model("siglip_vision_mean"), {"pixel_values", "pooler_output"}), std::nullopt);
    EXPECT_EQ(onnx_file(testing::test_model("siglip_vision_mean"), {"input_ids", "pooler_output"}),
              "it has no input \u201cinput_ids\u201d");
    // Every shorter copy of a real network is refused.
    const Bytes whole = read(testing::test_model("siglip_text_ids"));
    // Without this an unreadable file would leave the loop below with nothing to test, and it
    // would pass.
    ASSERT_GT(whole.size(), 10u);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        // True means that some reason was given. The sentence itself is left open, since a cut
        // between two fields can leave bytes that still parse but lack something the caller needs.
        EXPECT_TRUE(onnx(part, {"input_ids", "pooler_output"})) << n;
    }
    kavro_os::folders::TempFolder dir("kavro-model-check");
    EXPECT_EQ(onnx_file(dir.path() / "missing.onnx", {"a", "b"}), "it can't be read");
    EXPECT_EQ(onnx_file(dir.path(), {"a", "b"}), "it is not a plain file");
    fs::create_symlink(testing::test_model("siglip_text_ids"), dir.path() / "link.onnx");
    // The link's target passed under these same names above, so it is the link itself that is
    // refused.
    EXPECT_EQ(onnx_file(dir.path() / "link.onnx", {"input_ids", "pooler_output"}), "it can't be read");
}

TEST(ModelCheck, ATokenizerFileMustReadAsOne) {
    kavro_os::folders::TempFolder dir("kavro-model-check");
    const auto write = [&](std::string_view name, std::string_view text) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(dir.path() / name, std::ios::binary) << text;
        return dir.path() / name;
    };
    EXPECT_EQ(tokenizer_file(write("good.json", R"({"model":{"type":"BPE","vocab":{"a":0},"merges":[]}})"), 1 << 20),
              std::nullopt);
    EXPECT_EQ(tokenizer_file(write("bad.json", "not json"), 1 << 20), "it is not JSON that reads");
    // An empty object is valid JSON, so this gets past the parsing that stopped the case above.
    EXPECT_EQ(tokenizer_file(write("nomodel.json", "{}"), 1 << 20), "it has no model");
    // The text is 12 bytes against a limit of 4, so the size alone decides and the answer is the
    // one for an unreadable file.
    EXPECT_EQ(tokenizer_file(write("big.json", R"({"model":{}})"), 4), "it can't be read");
}

}  // namespace
}  // namespace kavro_speech::model_check
