/*
 * Scores a picture, or a still of a video, against a text with a SigLIP model kept on this
 * machine. `ready` fetches the model files, loads them and only then sets `model_`. `look` picks a
 * URL for the visual, fetches and decodes the picture, scales it to the model's square and scores
 * it. Both, like `rules`, touch `model_` under `mutex_` alone, and until `ready` has succeeded
 * `look` gives nothing.
 */
#include "kavro_editor/chat/siglip_looker.h"

#include <fmt/format.h>

#include <system_error>

#include "kavro_core/json.h"
#include "kavro_media/picture.h"
#include "kavro_speech/model_check.h"
#include "kavro_speech/siglip.h"

namespace kavro_editor::chat::siglip_looker {

namespace fs = std::filesystem;
namespace models = kavro_net::models;

namespace {

// The picture-check model kept before this one: removed once the current one loads.
constexpr std::string_view OLD_FOLDER = "siglip-base-patch16-224-q8";

// An empty string counts as missing, so `look_url` goes on to its next key instead of returning a
// blank address.
std::optional<std::string> text_of(const kavro_run::check::Visual& v, std::string_view key) {
    const auto s = kavro_core::json::str_of(v.extra, key);
    if (!s || s->empty()) return std::nullopt;
    return std::string(*s);
}

}  // namespace

// A returned string is the reason the file is refused. The file is matched by name, and each ONNX
// model is checked with the input and output names that belong to it.
std::optional<std::string> placed_check(const models::SpeechModel& model, const fs::path& file) {
    namespace check = kavro_speech::model_check;
    if (model.file == models::SIGLIP_TOKENIZER.file) return check::tokenizer_file(file, model.size);
    if (model.file == models::SIGLIP_TEXT_MODEL.file) return check::onnx_file(file, {"input_ids", "pooler_output"});
    if (model.file == models::SIGLIP_VISION_MODEL.file)
        return check::onnx_file(file, {"pixel_values", "pooler_output"});
    return std::string("it is not one of the picture check's files");
}

// A video is judged by its first preview frame: ["a", "b"] gives "a". When the list is missing,
// empty or starts with something other than a string, its thumbnail is used.
std::optional<std::string> look_url(const kavro_run::check::Visual& v) {
    if (v.kind == "video") {
        if (v.extra.may_hold("previewFrames")) {
            const auto* frames = v.extra.get().if_contains("previewFrames");
            const auto* list = frames != nullptr ? frames->if_array() : nullptr;
            if (list != nullptr && !list->empty() && list->front().is_string())
                return std::string(list->front().get_string());
        }
        return text_of(v, "thumbnailUrl");
    }
    // The order is the preference: a visual with both "thumbnailUrl" and "imageUrl" is looked at
    // by its thumbnail.
    for (const std::string_view key : {"checkImageUrl", "thumbnailUrl", "imageUrl"})
        if (auto url = text_of(v, key)) return url;
    return std::nullopt;
}

SiglipLooker::SiglipLooker(fs::path data_folder, run_keep::KeepDeps fetch, std::shared_ptr<std::atomic<bool>> stop,
                           ModelSource source)
    : data_folder_(std::move(data_folder)),
      fetch_(std::move(fetch)),
      stop_(std::move(stop)),
      source_(std::move(source)) {
    // Only gaps are filled, so a transport or check the caller set in `source` stays. The
    // transport is read from the member because the parameter `fetch` has been moved from by now.
    if (!source_.options.http) source_.options.http = fetch_.transport;
    if (!source_.options.placed) source_.options.placed = placed_check;
}

SiglipLooker::~SiglipLooker() = default;

// Returns nothing on success and a sentence for the user on failure. Progress runs over all files
// together: with sizes 10 and 30, 5 done of the second is reported as 15 of 40.
std::optional<std::string> SiglipLooker::ready(const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    {
        // The lock covers this test only, so `look` and `rules` are not held up while the files
        // download.
        const std::lock_guard lock(mutex_);
        if (model_) return std::nullopt;
    }
    std::uint64_t total = 0;
    for (const auto& f : source_.files) total += f.size;
    std::uint64_t before = 0;
    for (const auto& f : source_.files) {
        const auto got = models::download(
            data_folder_, f,
            [&](std::uint64_t done) {
                if (progress) progress(before + done, total);
            },
            stop_, source_.options);
        if (!got) {
            // Where one file placed by hand goes, all of them go: the sentence names them together.
            const bool placed = std::holds_alternative<models::NotPlaced>(got.error().why);
            const models::DownloadError said =
                placed ? models::DownloadError{models::NotPlaced{models::place_by_hand(data_folder_, source_.files)}}
                       : got.error();
            return fmt::format("The picture check couldn't be downloaded: {}", said.reason());
        }
        before += f.size;
    }
    if (progress) progress(total, total);
    // Must come before `front()`, which is undefined on an empty list.
    if (source_.files.empty()) return std::string("The picture check couldn't start: it has no model files.");
    // The first file's folder stands for the whole set, so all files of a source must share one
    // folder.
    const fs::path folder = data_folder_ / "models" / source_.files.front().folder;
    auto loaded = kavro_speech::siglip::Siglip::load(folder);
    if (!loaded) return fmt::format("The picture check couldn't start: {}", loaded.error());
    {
        // Loading is finished before the lock is taken; other threads wait only for the pointer to
        // be set.
        const std::lock_guard lock(mutex_);
        model_ = std::make_unique<kavro_speech::siglip::Siglip>(std::move(*loaded));
    }
    // Reached only with the new model loaded, so a failed start leaves the old folder alone.
    // `is_directory` follows links, hence the extra test that keeps a linked folder from being
    // removed. Errors land in `ec` and do not make `ready` fail.
    std::error_code ec;
    const fs::path old = data_folder_ / "models" / OLD_FOLDER;
    if (fs::is_directory(old, ec) && !fs::is_symlink(old, ec)) fs::remove_all(old, ec);
    return std::nullopt;
}

// Every failed step gives nothing, so a caller can't tell a refused address from a failed fetch or
// a missing model.
std::optional<kavro_run::check::Local> SiglipLooker::look(const std::string& text,
                                                          const kavro_run::check::Visual& picture) {
    const auto url = look_url(picture);
    // The address is checked before any request is made for it.
    if (!url || !run_keep::allowed(*url, fetch_.stand_in_hosts)) return std::nullopt;
    const auto bytes = run_keep::get(fetch_, *url);
    if (!bytes) return std::nullopt;
    // Decoded at its own size (no height limit), then squeezed to the check's square whatever its shape.
    const auto decoded = kavro_media::picture::load_picture(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), 1u << 15);
    if (!decoded || decoded->width == 0 || decoded->height == 0) return std::nullopt;
    const auto square = kavro_media::picture::scaled(*decoded, kavro_speech::siglip::SIDE, kavro_speech::siglip::SIDE);
    // Taken after the fetch, decode and scaling, so slow network work never holds it. It stays
    // held through the scoring, so looks on several threads are scored one at a time.
    const std::lock_guard lock(mutex_);
    if (!model_) return std::nullopt;
    const auto score = model_->score(square.rgba, text);
    if (!score) return std::nullopt;
    return kavro_run::check::Local{score->junk_label, score->similarity, score->junk_margin};
}

kavro_run::check::CheckRules SiglipLooker::rules() {
    const std::lock_guard lock(mutex_);
    // Without a loaded model this gives the `siglip_rules` set, so the answer can change once
    // `ready` has finished.
    return model_ && model_->second_generation() ? kavro_run::check::siglip2_rules() : kavro_run::check::siglip_rules();
}

}  // namespace kavro_editor::chat::siglip_looker
