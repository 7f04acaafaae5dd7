#pragma once
// The first start after signing in: the edition's on-device models and the content library's items are fetched
// before the home screen shows, with one progress bar, the mascot, and "Try again" and "Continue" when something
// goes wrong. It is shown once (the "onboarded" preference); later starts top up what is missing without a screen.
//
// The model download is one job on a thread of its own; the library items come through the content-library
// service. The screen only reads their progress each frame.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/account/face.h"
#include "kavro_editor/library/hub.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_net/models.h"

namespace kavro_editor::account::onboarding {

/// The kinds of library items fetched at the first start.
inline constexpr std::array<std::string_view, 7> KINDS{"text",     "effect",    "filter",    "caption",
                                                       "template", "animation", "transition"};
inline constexpr std::string_view TITLE = "Getting Kavro ready";
/// The line under the title while something stops the downloads.
inline constexpr std::string_view STOPPED = "The download stopped";
inline constexpr std::string_view NO_SERVER =
    "Kavro can\u2019t reach its server right now. Check the internet connection and try again.";

/// The edition's models (0 the editor, 1 the assistant), in download order. A model this build has no digest for
/// can never be kept, so it is left out.
[[nodiscard]] std::vector<kavro_net::models::SpeechModel> ready_models(std::uint8_t flavor);

/// The handle of the model download job; every part is shared with the job's thread.
struct ModelsJob {
    std::shared_ptr<std::atomic<std::uint64_t>> bytes = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<std::size_t>> index = std::make_shared<std::atomic<std::size_t>>(0);
    kavro_net::models::Cancel stop = std::make_shared<std::atomic<bool>>(false);
    struct Outcome {
        std::mutex mutex;
        /// None while running; empty when every model is kept; else the sentence of the failure.
        std::optional<std::string> text;
    };
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    [[nodiscard]] std::optional<std::string> result() const;
};

/// The onboarding part of the application.
struct OnboardUi {
    std::optional<double> models_done_at{};
    std::optional<face::Face> face{};
    std::optional<ModelsJob> job{};
    std::uint64_t beats = 0;
    double last_beat = 0;
    bool asked_library = false;
    bool quiet_models = false;
    bool quiet_library = false;
    bool sad = false;
};

/// The first start as an application holds it: the screen's state, whether the screen may show (not while jobs run
/// inline, unless a test asks for it), and the models and download options given in place of the edition's.
struct FirstStart {
    OnboardUi ui;
    bool allowed = false;
    std::optional<std::vector<kavro_net::models::SpeechModel>> models;
    kavro_net::models::DownloadOptions download = kavro_net::models::app_options();
};

/// What onboarding needs of the application.
struct Setup {
    std::filesystem::path data_folder;
    std::vector<kavro_net::models::SpeechModel> models;
    library::LibraryHub* library = nullptr;
    /// Asks the window for a frame, from any thread.
    std::function<void()> repaint{};
    /// Sets "onboarded" and saves the preferences.
    std::function<void()> finish{};
    kavro_net::models::DownloadOptions download{};
};

/// Starts the model job unless one runs without an outcome yet.
void start_models(OnboardUi& onboard, const Setup& setup);
/// (total, done) bytes of the edition's models, the current download's progress counted.
[[nodiscard]] std::pair<std::uint64_t, std::uint64_t> model_bytes(const OnboardUi& onboard, const Setup& setup);

struct LibraryCount {
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    /// (kind, key) of the items not kept yet, in index order.
    std::vector<std::pair<std::string, std::string>> missing{};
    std::size_t items = 0;
};
/// The library items onboarding fetches and those still missing; all zero without an index.
[[nodiscard]] LibraryCount library_bytes(const library::LibraryHub& hub);

/// "Downloading {} MB", and the megabytes of a byte count as the screen writes them.
[[nodiscard]] std::uint64_t megabytes(std::uint64_t bytes);

/// How far the first downloads are, told alike by the bar, its percentage and the line under it: all in bytes of
/// the models and the library together.
struct Progress {
    double fraction = 0;  ///< 0 to 1; 0 while nothing's size is known
    std::string line;     ///< "{} MB of {} MB", with the library's items while only they are missing
    std::string percent;  ///< "{} %", the fraction's whole percent rounded down
    bool operator==(const Progress&) const = default;
};
[[nodiscard]] Progress progress_of(std::uint64_t model_total, std::uint64_t model_done, const LibraryCount& lib);

/// Draws one frame of the screen over `rect`; true when onboarding finished in this frame (nothing was drawn and
/// the pages follow).
bool screen(OnboardUi& onboard, const Setup& setup, const ui::Ui& ui, const ui::Rect& rect, double now);

/// The quiet top-up of later starts, once per run; the application calls it every frame its pages show.
void fill_in_quietly(OnboardUi& onboard, const Setup& setup, bool onboarded, bool signed_in);

}  // namespace kavro_editor::account::onboarding
