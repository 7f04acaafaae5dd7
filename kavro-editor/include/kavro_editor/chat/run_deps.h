#pragma once
// The auto-video run's dependencies over the application's services: the keyword plan asked of the AI the owner
// chose in the composer (another set-up AI taking over when it fails), the voiceover by ElevenLabs with the owner's
// key, and the footage sources over the stock and archive clients with the owner's own keys.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kavro_editor/chat/agent_run.h"
#include "kavro_editor/chat/video_run.h"
#include "kavro_net/http.h"
#include "kavro_net/keys.h"
#include "kavro_net/models.h"
#include "kavro_net/stock.h"
#include "kavro_run/run.h"

namespace kavro_editor::chat::run_deps {

struct AppDeps {
    video_run::VoiceChoice voice;
    std::string model;
    agent_run::Provider provider = agent_run::Provider::ClaudeCli;
    kavro_net::keys::OwnKeys keys;
    std::filesystem::path folder;  ///< the data folder
    std::shared_ptr<kavro_net::http::Http> transport;
    std::shared_ptr<kavro_net::stock::StockClient> stock;
    std::shared_ptr<std::atomic<bool>> cancel;
    /// The owner's ElevenLabs voice settings ("aiVoice" "eleven"), written into every voice record.
    kavro_core::json::Value eleven{};
    /// The picture check's model files (names, folder and sizes): the build's three unless a test hands its own.
    std::vector<kavro_net::models::SpeechModel> picture_model{kavro_net::models::SIGLIP_FILES.begin(),
                                                              kavro_net::models::SIGLIP_FILES.end()};
    /// The AI asked for the parts when `provider` fails, with its fallback model; none: no other AI is set up.
    std::optional<agent_run::Provider> fallback{};
};

/// The run's dependencies of the application.
[[nodiscard]] std::unique_ptr<kavro_run::run::RunDeps> app_run_deps(AppDeps deps);

/// The label of the AI that answered ("Gemini API (gemini-2.5-flash)").
[[nodiscard]] std::string answer_label(std::string_view provider_id, std::string_view model);

}  // namespace kavro_editor::chat::run_deps
