#pragma once
// The video run's picture check on this computer: the picture-check model is downloaded once into the data
// folder's "models" folder (with progress, stopped by the run's stop flag), loaded at the run's first look, and
// each candidate's picture is fetched, squeezed to 224 × 224 and scored against its line's text.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kavro_editor/chat/run_keep.h"
#include "kavro_net/models.h"
#include "kavro_run/check.h"

namespace kavro_speech::siglip {
class Siglip;
}

namespace kavro_editor::chat::siglip_looker {

/// Where the model comes from: its files (the build's three by default) and how they are fetched.
struct ModelSource {
    std::vector<kavro_net::models::SpeechModel> files{kavro_net::models::SIGLIP_FILES.begin(),
                                                      kavro_net::models::SIGLIP_FILES.end()};
    kavro_net::models::DownloadOptions options{};
};

/// The structure check a picture-check file placed by hand passes before it is loaded: the tokenizer reads, and
/// each network is a whole model with the input it is fed and the output that is read.
[[nodiscard]] std::optional<std::string> placed_check(const kavro_net::models::SpeechModel& model,
                                                      const std::filesystem::path& file);

/// The picture address a look scores: a clip's first preview frame, else its thumbnail; a picture's
/// "checkImageUrl", "thumbnailUrl" or "imageUrl" (the first non-empty). None when it has none.
[[nodiscard]] std::optional<std::string> look_url(const kavro_run::check::Visual& visual);

class SiglipLooker final : public kavro_run::check::Looker {
  public:
    /// `fetch` gets the candidates' pictures; `stop` stops a download between two chunks.
    SiglipLooker(std::filesystem::path data_folder, run_keep::KeepDeps fetch, std::shared_ptr<std::atomic<bool>> stop,
                 ModelSource source = {});
    ~SiglipLooker() override;

    std::optional<std::string> ready(const std::function<void(std::uint64_t, std::uint64_t)>& progress) override;
    std::optional<kavro_run::check::Local> look(const std::string& text,
                                                const kavro_run::check::Visual& picture) override;
    kavro_run::check::CheckRules rules() override;

  private:
    std::filesystem::path data_folder_;
    run_keep::KeepDeps fetch_;
    std::shared_ptr<std::atomic<bool>> stop_;
    ModelSource source_;
    std::mutex mutex_;
    std::unique_ptr<kavro_speech::siglip::Siglip> model_;
};

}  // namespace kavro_editor::chat::siglip_looker
