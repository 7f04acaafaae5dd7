/*
 * Scores how well a picture matches a text by turning both into unit vectors and taking their dot
 * product. Loading reads the tokenizer and the two models, then embeds the fixed prompts once, so
 * that later calls only compare against stored vectors. A text goes through token ids, padding and
 * the text model; a picture goes through colour planes and the vision model. Both results are
 * scaled to length 1 before use. The models, prompt vectors and text cache live in one Impl, and
 * the cache is changed without a lock here.
 */
#include "kavro_speech/siglip.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "kavro_core/fsx.h"
#include "kavro_core/icu_text.h"
#include "kavro_speech/runtime.h"
#include "kavro_speech/tokenizer.h"

namespace kavro_speech::siglip {

namespace fs = std::filesystem;

// The first string is the label handed back by junk_of, the second is the text that gets embedded.
// Labels are found by index, so the vectors stored in load must keep this order.
const std::array<std::pair<std::string_view, std::string_view>, 8> JUNK_PROMPTS = {{
    {"bokeh", "abstract blurry bokeh lights"},
    {"flare", "lens flare and glowing particles on black"},
    {"pattern", "an abstract colourful light pattern"},
    {"blank", "a blank empty blackboard"},
    {"plain", "a plain solid colour background"},
    {"screen", "a screenshot of a software user interface"},
    {"text", "large text letters spelling a word"},
    {"render", "a digital 3D render illustration"},
}};

// These need no labels: junk_of uses just the highest similarity among them, as the level that
// junk has to beat.
const std::array<std::string_view, 6> SUBJECT_PROMPTS = {
    "a photo of people",
    "a photo of an object on a table",
    "a photo of a room interior",
    "a photo of plants and nature",
    "a photo of a building or street",
    "a close-up photo of hands doing something",
};

namespace {

// A tokenizer file is a few tens of megabytes; anything past this is not one.
constexpr std::uint64_t MAX_TOKENIZER_BYTES = 256ull << 20;

// Scales v to length 1 so that dot gives the cosine of the angle. For {3, 4}, n is 25 and k is
// 0.2, giving {0.6, 0.8}.
void normalise(std::vector<float>& v) {
    double n = 0;
    for (const float x : v) n += static_cast<double>(x) * x;
    if (n > 0) {
        const auto k = static_cast<float>(1.0 / std::sqrt(n));
        for (float& x : v) x *= k;
    } else {
        // A zero vector has no direction, and a NaN sum also fails the test above. Both end as all
        // zeros, which score 0 against any finite vector instead of spreading NaN.
        for (float& x : v) x = 0;
    }
}

float dot(std::span<const float> a, std::span<const float> b) {
    const std::size_t n = std::min(a.size(), b.size());
    float s = 0;
    for (std::size_t i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

}  // namespace

// load fills this by position in a braced list, so reordering the fields means changing that list
// too.
struct Siglip::Impl {
    tokenizer::Tokenizer tokens;
    Model vision;
    Model text;
    // Picked once in load from the vision file found; it decides both the lowercasing and the
    // padding id of every text.
    bool second = false;
    std::vector<std::vector<float>> junk, subjects;
    std::map<std::string, std::vector<float>, std::less<>> cache;
};

// The fallback path is returned without a check, so a file missing from both places shows up when
// the caller tests or opens it.
fs::path file_in(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    if (fs::is_regular_file(folder / name, ec)) return folder / name;
    return folder / "onnx" / name;
}

// Turns interleaved RGBA into three planes, all red, then all green, then all blue, and drops
// alpha. A byte of 0 becomes -1 and 255 becomes 1. Pixels absent from a short input stay 0.
std::vector<float> pixel_planes(std::span<const std::uint8_t> rgba) {
    std::vector<float> out(3 * SIDE * SIDE);
    const std::size_t plane = SIDE * SIDE;
    for (std::size_t i = 0; i < plane && i * 4 + 2 < rgba.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) out[c * plane + i] = static_cast<float>(rgba[i * 4 + c]) / 127.5f - 1.0f;
    }
    return out;
}

// Gives exactly TOKENS ids, cutting the tail of a longer list. Ids {5, 6} with pad 1 become 5, 6,
// 1, 1 and so on.
std::vector<std::int64_t> pad_with(std::span<const std::int64_t> ids, std::int64_t pad) {
    std::vector<std::int64_t> out(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), TOKENS)));
    out.resize(TOKENS, pad);
    return out;
}

tl::expected<Siglip, SpeechError> Siglip::load(const fs::path& folder) {
    if (auto env = runtime_ready(); !env) return tl::unexpected(env.error().message);
    const auto json = kavro_core::fsx::read_file(folder / "tokenizer.json", MAX_TOKENIZER_BYTES);
    if (!json) return tl::unexpected(std::string("tokenizer.json: the file couldn't be read"));
    auto tokens = tokenizer::Tokenizer::from_json(*json);
    if (!tokens) return tl::unexpected(fmt::format("tokenizer.json: {}", tokens.error()));
    std::error_code ec;
    // The presence of this file selects the generation. An error while looking counts as absent,
    // and the quantized name is then tried.
    const bool second = fs::is_regular_file(file_in(folder, "vision_model_fp16.onnx"), ec);
    const std::string_view vision_name = second ? "vision_model_fp16.onnx" : "vision_model_quantized.onnx";
    const SessionSettings settings{threads_up_to(online_cores(), 8, 4), DevicePolicy::MaxEfficiency};
    auto vision = Model::from_file(file_in(folder, vision_name), settings);
    if (!vision) return tl::unexpected(fmt::format("{}: {}", vision_name, vision.error().message));
    auto text = Model::from_file(file_in(folder, "text_model_quantized.onnx"), settings);
    if (!text) return tl::unexpected(fmt::format("text_model_quantized.onnx: {}", text.error().message));
    auto impl =
        std::unique_ptr<Impl>(new Impl{std::move(*tokens), std::move(*vision), std::move(*text), second, {}, {}, {}});
    // The object has to exist before the prompts are embedded, because embed_text works through
    // impl_ and needs `second` to be set already.
    Siglip s(std::move(impl));
    for (const auto& [label, prompt] : JUNK_PROMPTS) {
        // Calling embed_text and not text_vector keeps the prompts out of the cache, so they take
        // no room there and survive its clearing.
        auto v = s.embed_text(std::string(prompt));
        if (!v) return tl::unexpected(v.error());
        s.impl_->junk.push_back(std::move(*v));
    }
    for (const auto prompt : SUBJECT_PROMPTS) {
        auto v = s.embed_text(std::string(prompt));
        if (!v) return tl::unexpected(v.error());
        s.impl_->subjects.push_back(std::move(*v));
    }
    return s;
}

Siglip::Siglip(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Moving leaves the source with a null impl_, which the methods dereference unchecked; a
// moved-from object may only be assigned to or destroyed.
Siglip::Siglip(Siglip&&) noexcept = default;
Siglip& Siglip::operator=(Siglip&&) noexcept = default;
Siglip::~Siglip() = default;

bool Siglip::second_generation() const { return impl_->second; }
std::size_t Siglip::cached_texts() const { return impl_->cache.size(); }

tl::expected<std::vector<std::int64_t>, SpeechError> Siglip::token_ids(const std::string& text) const {
    return impl_->tokens.encode(impl_->second ? kavro_core::icu_text::lower(text) : text);
}

tl::expected<std::vector<float>, SpeechError> Siglip::embed_text(const std::string& text) {
    auto ids = token_ids(text);
    if (!ids) return tl::unexpected(ids.error());
    // No attention mask goes to the model, so the padding ids are part of its input and must be
    // the ones chosen for this generation.
    const auto padded = pad_with(*ids, impl_->second ? 0 : 1);
    auto out = impl_->text.run(IntInput{"input_ids", {1, static_cast<std::int64_t>(TOKENS)}, padded}, "pooler_output");
    if (!out) return tl::unexpected(out.error().message);
    normalise(*out);
    return std::move(*out);
}

// The key is the text as given, before any lowercasing, so "Cat" and "cat" take two entries.
// Failures are not stored and are tried again on the next call.
tl::expected<std::vector<float>, SpeechError> Siglip::text_vector(const std::string& text) {
    if (const auto it = impl_->cache.find(text); it != impl_->cache.end()) return it->second;
    auto v = embed_text(text);
    if (!v) return v;
    // A full cache is emptied whole rather than one entry at a time; this must come before the
    // insert to keep the size within TEXT_CACHE.
    if (impl_->cache.size() >= TEXT_CACHE) impl_->cache.clear();
    impl_->cache.emplace(text, *v);
    return v;
}

tl::expected<std::vector<float>, SpeechError> Siglip::picture_vector(std::span<const std::uint8_t> rgba) {
    // The exact size guarantees that pixel_planes fills every pixel and never falls back on its
    // zeros.
    if (rgba.size() != PICTURE_BYTES)
        return tl::unexpected(fmt::format("a picture for the check is {}\u00d7{} RGBA", SIDE, SIDE));
    const auto planes = pixel_planes(rgba);
    const auto side = static_cast<std::int64_t>(SIDE);
    auto out = impl_->vision.run(FloatInput{"pixel_values", {1, 3, side, side}, planes}, "pooler_output");
    if (!out) return tl::unexpected(out.error().message);
    normalise(*out);
    return std::move(*out);
}

// Returns how much closer the picture is to its best junk prompt than to its best subject prompt,
// with that junk label. With 0.30 for junk and 0.22 for subjects the margin is 0.08; a negative
// margin means a subject fits better.
std::pair<float, std::string> Siglip::junk_of(std::span<const float> picture) const {
    float best = -std::numeric_limits<float>::infinity();
    std::size_t at = 0;
    for (std::size_t i = 0; i < impl_->junk.size(); ++i) {
        const float s = dot(picture, impl_->junk[i]);
        // The strict comparison keeps the earlier prompt on a tie.
        if (s > best) {
            best = s;
            at = i;
        }
    }
    float subject = -std::numeric_limits<float>::infinity();
    for (const auto& v : impl_->subjects) subject = std::max(subject, dot(picture, v));
    return {best - subject, std::string(JUNK_PROMPTS[at].first)};
}

tl::expected<Score, SpeechError> Siglip::score(std::span<const std::uint8_t> rgba, const std::string& text) {
    auto t = text_vector(text);
    if (!t) return tl::unexpected(t.error());
    auto p = picture_vector(rgba);
    if (!p) return tl::unexpected(p.error());
    auto [margin, label] = junk_of(*p);
    return Score{dot(*p, *t), margin, std::move(label)};
}

}  // namespace kavro_speech::siglip
