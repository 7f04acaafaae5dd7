// The picture check's runner and its tokenizer: token ids of a small tokenizer file worked by hand, then the
// runner over stand-in networks whose vectors are their inputs (the text network's vector is the padded ids, the
// vision network's the mean of each colour plane).
#include "kavro_speech/siglip.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kavro_os/folders.h"
#include "kavro_speech/tokenizer.h"
#include "support.h"

namespace kavro_speech::siglip {
namespace {

namespace fs = std::filesystem;
using tokenizer::Tokenizer;

// Spaces become "▁", a "▁" goes first, merges build "▁a", "▁ab" and "cd"; characters outside the vocabulary fall
// back to their bytes; <bos> … <eos> around every text.
constexpr std::string_view TOKENIZER = R"({
  "version": "1.0",
  "truncation": {"max_length": 3},
  "padding": {"length": 3},
  "normalizer": {"type": "Sequence", "normalizers": [
    {"type": "Prepend", "prepend": "\u2581"},
    {"type": "Replace", "pattern": {"String": " "}, "content": "\u2581"}]},
  "pre_tokenizer": {"type": "Split", "pattern": {"String": " "}, "behavior": "MergedWithPrevious", "invert": false},
  "post_processor": {"type": "TemplateProcessing",
    "single": [{"SpecialToken": {"id": "<bos>", "type_id": 0}}, {"Sequence": {"id": "A", "type_id": 0}},
               {"SpecialToken": {"id": "<eos>", "type_id": 0}}],
    "special_tokens": {"<bos>": {"id": "<bos>", "ids": [2], "tokens": ["<bos>"]},
                       "<eos>": {"id": "<eos>", "ids": [1], "tokens": ["<eos>"]}}},
  "model": {"type": "BPE", "byte_fallback": true, "unk_token": "<unk>",
    "vocab": {"<pad>": 0, "<eos>": 1, "<bos>": 2, "<unk>": 3, "\u2581": 4, "a": 5, "b": 6, "c": 7, "d": 8,
              "\u2581a": 9, "\u2581ab": 10, "cd": 11, "<0xC3>": 12, "<0xA9>": 13},
    "merges": ["\u2581 a", ["\u2581a", "b"], "c d"]}
})";

TEST(Tokenizer, TheFilesRulesMakeTheIds) {
    auto t = Tokenizer::from_json(TOKENIZER);
    ASSERT_TRUE(t) << t.error();
    struct Case {
        const char* text;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"ab", {2, 10, 1}},
        {"ab cd", {2, 10, 4, 11, 1}},
        {"abcd", {2, 10, 11, 1}},
        {"ba", {2, 4, 6, 5, 1}},
        {"\u00e9", {2, 4, 12, 13, 1}},  // é through its two bytes
        {"x", {2, 4, 3, 1}},            // no byte tokens for "x": the unknown token
        {"xx", {2, 4, 3, 1}},           // a run of unknowns is one
        {"", {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto ids = t->encode(c.text);
        ASSERT_TRUE(ids) << ids.error();
        EXPECT_EQ(*ids, c.ids);
    }
}

TEST(Tokenizer, FilesItCannotFollowAreRefusedWithASentence) {
    for (const std::string_view bad : {
             std::string_view("not json"),
             std::string_view("[]"),
             std::string_view(R"({"model": {"type": "Unigram", "vocab": []}})"),
             std::string_view(R"({"normalizer": {"type": "Precompiled"}, "model": {"type": "BPE", "vocab": {}}})"),
             std::string_view(R"({"pre_tokenizer": {"type": "Split", "pattern": {"Regex": "\\s+"}},
                                  "model": {"type": "BPE", "vocab": {}}})"),
             std::string_view(R"({"model": {"type": "BPE", "vocab": {"a": "one"}}})"),
             std::string_view(R"({"model": {"type": "BPE", "vocab": {"a": 0}, "merges": ["ab"]}})"),
             std::string_view(R"({"post_processor": {"type": "TemplateProcessing", "single": [
                                  {"SpecialToken": {"id": "<s>"}}]}, "model": {"type": "BPE", "vocab": {}}})"),
         }) {
        SCOPED_TRACE(bad);
        const auto t = Tokenizer::from_json(bad);
        ASSERT_FALSE(t);
        EXPECT_FALSE(t.error().message.empty());
    }
    // A vocabulary without the unknown token: a text it cannot spell says so.
    auto t = Tokenizer::from_json(R"({"model": {"type": "BPE", "vocab": {"a": 0}}})");
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->encode("a"), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(t->encode("b").error(), "\"b\" is not in the vocabulary");
}

struct SiglipFolder : ::testing::Test {
    fs::path folder = kavro_os::folders::fresh_temp_dir("siglip");
    void TearDown() override { fs::remove_all(folder); }
    void write(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void models(const fs::path& in, std::string_view vision) {
        fs::create_directories(in);
        fs::copy_file(testing::test_model("siglip_text_ids"), in / "text_model_quantized.onnx");
        fs::copy_file(testing::test_model("siglip_vision_mean"), in / vision);
    }
};

std::vector<std::uint8_t> picture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px(PICTURE_BYTES);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    return px;
}

TEST_F(SiglipFolder, TheNewerModelLowercasesPadsWithZeroAndScores) {
    write(folder / "tokenizer.json", TOKENIZER);
    models(folder / "onnx", "vision_model_fp16.onnx");  // the networks in the "onnx" folder are found there
    auto s = Siglip::load(folder);
    ASSERT_TRUE(s) << s.error();
    EXPECT_TRUE(s->second_generation());
    EXPECT_EQ(s->token_ids("AB").value(), (std::vector<std::int64_t>{2, 10, 1}));
    // The text's vector is its padded ids, made unit length.
    const auto v = s->text_vector("AB").value();
    ASSERT_EQ(v.size(), TOKENS);
    const float n = std::sqrt(4.0f + 100.0f + 1.0f);
    EXPECT_NEAR(v[0], 2 / n, 1e-5);
    EXPECT_NEAR(v[1], 10 / n, 1e-5);
    EXPECT_NEAR(v[3], 0, 1e-6);
    // Letter case gives two cache entries; the 501st distinct text empties the cache.
    (void)s->text_vector("ab").value();
    EXPECT_EQ(s->cached_texts(), 2u);
    for (int i = 0; s->cached_texts() < TEXT_CACHE; ++i)
        (void)s->text_vector(std::string(static_cast<std::size_t>(i % 7 + 1), 'a') + std::to_string(i)).value();
    EXPECT_EQ(s->cached_texts(), TEXT_CACHE);
    (void)s->text_vector("b").value();
    EXPECT_EQ(s->cached_texts(), 1u);

    // A green picture points along the second element, where the text has its largest id.
    const auto green = s->score(picture(0, 255, 0), "ab");
    ASSERT_TRUE(green) << green.error();
    EXPECT_GT(green->similarity, 0.0f);
    EXPECT_FALSE(green->junk_label.empty());
    const auto grey = s->picture_vector(picture(127, 127, 127));  // 127 / 127.5 − 1 is just below zero
    ASSERT_TRUE(grey);
    const auto wrong = s->score(std::vector<std::uint8_t>(PICTURE_BYTES + 1), "cd");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "a picture for the check is 224\u00d7224 RGBA");
}

TEST_F(SiglipFolder, TheOlderModelKeepsCaseAndPadsWithOne) {
    write(folder / "tokenizer.json", TOKENIZER);
    models(folder, "vision_model_quantized.onnx");
    auto s = Siglip::load(folder);
    ASSERT_TRUE(s) << s.error();
    EXPECT_FALSE(s->second_generation());
    EXPECT_EQ(s->token_ids("ab").value(), (std::vector<std::int64_t>{2, 10, 1}));
    const auto v = s->embed_text("ab").value();
    EXPECT_GT(v[TOKENS - 1], 0.0f) << "padded with id 1";
    EXPECT_EQ(pad_with(std::vector<std::int64_t>(70, 5), 0), std::vector<std::int64_t>(TOKENS, 5));
}

TEST_F(SiglipFolder, AFolderThatCannotLoadSaysWhy) {
    auto none = Siglip::load(folder);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "tokenizer.json: the file couldn't be read");
    write(folder / "tokenizer.json", TOKENIZER);
    auto no_model = Siglip::load(folder);
    ASSERT_FALSE(no_model);
    EXPECT_TRUE(no_model.error().message.starts_with("vision_model_quantized.onnx: ")) << no_model.error();
    write(folder / "tokenizer.json", "{");
    EXPECT_TRUE(Siglip::load(folder).error().message.starts_with("tokenizer.json: "));
}

TEST(SiglipPlanes, BytesBecomeMinusOneToOnePlaneByPlane) {
    auto px = picture(0, 255, 51);
    const auto planes = pixel_planes(px);
    ASSERT_EQ(planes.size(), 3 * SIDE * SIDE);
    EXPECT_FLOAT_EQ(planes[0], -1.0f);
    EXPECT_FLOAT_EQ(planes[SIDE * SIDE], 1.0f);
    EXPECT_NEAR(planes[2 * SIDE * SIDE + 7], 51 / 127.5f - 1, 1e-6);
}

}  // namespace
}  // namespace kavro_speech::siglip
