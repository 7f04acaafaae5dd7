#pragma once
// The voice picker of the chat screens: the voices of the owner's ElevenLabs account or of one AI33 Pro voice
// source, read with the owner's own keys on a job, searched by name and description; a click keeps the voice in the
// preferences' "aiVoice", which the chat video run speaks with.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/chat/error.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_net/keys.h"
#include "kavro_voice/voices.h"

namespace kavro_editor::chat {
class AppSide;
}

namespace kavro_editor::chat::voice_picker {

/// AI33 Pro's voice sources in the order shown: (id sent to the service, label).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> SOURCES = {{
    {"elevenlabs", "ElevenLabs"},
    {"minimax", "Minimax"},
    {"clone", "Cloned Voices"},
    {"edge", "Edge TTS"},
    {"kokoro", "Kokoro"},
    {"vbee", "Vbee"},
    {"fishaudio", "Fish Audio"},
}};

using Listed = tl::expected<std::vector<kavro_voice::voices::VoiceRow>, ChatError>;

/// Which list: a service and, for AI33 Pro, a source.
struct Wanted {
    bool ai33 = true;
    std::size_t source = 0;
    bool operator==(const Wanted&) const = default;
};

/// Where a load's job puts its one result.
struct Slot {
    std::mutex mutex;
    std::optional<Listed> result;
};

/// The picker's state; it outlives the dialog, so reopening it shows the kept list at once.
struct VoicePick {
    Wanted shown;  ///< the service and source shown
    std::string search;
    std::optional<std::pair<Wanted, Listed>> voices;  ///< the last finished load and what it was for
    std::optional<std::pair<Wanted, std::shared_ptr<Slot>>> loading;
    std::optional<std::size_t> voices_key;   ///< the stamp of the key the finished load was read with
    std::optional<std::size_t> loading_key;  ///< the stamp of the key the load under way (or the next) reads with
};

/// The stamp of the owner's key for the shown list's service (a hash of it, not the key).
[[nodiscard]] std::size_t key_stamp(const kavro_net::keys::OwnKeys& keys, const Wanted& wanted);

/// Keeps the lists to the key saved now (its stamp): a list read with another key — an empty one read before the
/// key was added — is read again, and so is a load under way with another key.
void follow_key(VoicePick& pick, std::size_t stamp);

/// Reads the list of `wanted` with the owner's keys (a blank key gives an empty list). Blocks: for a job.
[[nodiscard]] Listed load(kavro_net::http::Http& http, const kavro_net::keys::OwnKeys& keys, const Wanted& wanted);

/// Takes a finished load in and says whether the wanted list is still to come: then a load is started (unless one
/// for it is under way) through `start`, which runs its body on a job.
bool loading_step(VoicePick& pick, const std::function<void(std::shared_ptr<Slot>, Wanted)>& start);

/// The rows of the shown list whose lower-cased name or description holds the trimmed, lower-cased search.
[[nodiscard]] std::vector<kavro_voice::voices::VoiceRow> shown_rows(const VoicePick& pick);

/// The voice id saved for the service in use, when it is a text.
[[nodiscard]] std::optional<std::string> current_voice(const prefs::AiVoice& voice);

/// Keeps `row` as the voice of the shown service (and, for AI33 Pro, its source); the other service's settings stay.
void choose(prefs::AiVoice& voice, const Wanted& shown, const kavro_voice::voices::VoiceRow& row);

/// The list a paid-voice question offers a voice from: the project's voice service when it names one, else the
/// preferences'; the other service when only its key is saved (no keys read yet: as named); for AI33 Pro the kept
/// voice source.
[[nodiscard]] Wanted offered_list(const prefs::AiVoice& voice, std::optional<std::string_view> project_service,
                                  const kavro_net::keys::OwnKeys* keys);

/// The voice a paid-voice question offers from `wanted`: the kept voice of that service (named from `pick`'s list
/// when the name kept is another service's), else the first voice of `pick`'s list once it is read for `wanted`,
/// else the service with no voice chosen. Nothing is saved.
[[nodiscard]] prefs::AiVoice offered_voice(prefs::AiVoice voice, const Wanted& wanted, const VoicePick& pick);

/// One frame's loading step of `pick` on the application's jobs, repainting while a load is under way.
void step(AppSide& app, VoicePick& pick, ui::Gui& gui);

/// Draws the picker over `screen`; true when it closes. A chosen voice is saved and said in `toast`.
bool draw(AppSide& app, VoicePick& pick, const ui::Ui& ui, const theme::Palette& p, const ui::Rect& screen,
          std::optional<std::string>& toast);

}  // namespace kavro_editor::chat::voice_picker
