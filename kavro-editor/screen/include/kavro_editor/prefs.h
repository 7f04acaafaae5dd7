#pragma once
// The preferences document `kavro-editor.json` in the data folder. The home screen's fields are typed here; every
// other key of the document is kept as read and written back unchanged.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>
#include "kavro_core/preferences.h"
#include "kavro_core/templates.h"

#include "kavro_editor/error.h"

namespace kavro_editor::prefs {

/// The file name of the preferences document in the data folder.
inline constexpr const char* FILE_NAME = "kavro-editor.json";
/// How many ids "lastOpened" keeps.
inline constexpr std::size_t MAX_LAST_OPENED = 200;
/// The largest preferences file read, in bytes: twice the largest presets file, which holds the document's longest
/// lists, room enough for the rest. A larger file is set aside unread.
inline constexpr std::uint64_t MAX_PREFS_BYTES = std::uint64_t{16} << 20;
/// The most values (keys, numbers, texts, lists and objects) a preferences file may hold. A parsed value costs
/// tens of bytes, so a file of tiny values under the size limit would still take half a gigabyte; a real file
/// spends far more than eight bytes a value, so this bites only on such files, and holds a load near 100 MB.
/// A file of more is set aside as one too large is.
inline constexpr std::size_t MAX_PREFS_VALUES = 2'000'000;

/// The order of the home project list; saved as "sort" ("edited", "name", "length", "size").
enum class SortKey : std::uint8_t { Edited = 0, Name = 1, Length = 2, Size = 3 };

/// The saved text of a key.
[[nodiscard]] std::string_view sort_json(SortKey key);

/// Reads a saved key; any other text is an error naming the expected ones.
[[nodiscard]] tl::expected<SortKey, EditorError> sort_from_json(std::string_view text);

struct Prefs {
    bool night = true;                                      ///< "night"
    bool list_view = false;                                 ///< "listView"
    SortKey sort = SortKey::Edited;                         ///< "sort"
    bool sort_asc = false;                                  ///< "sortAsc"
    std::string next_shape = "original";                    ///< "nextShape": a frame text, or "original" for none
    std::vector<std::string> last_opened;                   ///< "lastOpened": most recently opened first
    std::vector<std::pair<std::string, double>> playheads;  ///< "playheads": (project id, seconds)
    /// "templates": the kept video templates, newest first (at most 20)
    std::vector<kavro_core::templates::VideoTemplate> templates;

    /// Reads the document of `data`; a missing, unreadable or malformed file (any typed field of the wrong form
    /// included, a damaged template among them) gives every preference its default. A file larger than
    /// `MAX_PREFS_BYTES`, or of more than `MAX_PREFS_VALUES` values, is renamed "kavro-editor.json.too-large-{ms}" and
    /// `said` gets the sentence saying so. The
    /// lists are held to their lengths: the first `MAX_LAST_OPENED` ids and playheads, the first
    /// `kavro_core::templates::MAX_TEMPLATES` templates, each id once.
    [[nodiscard]] static Prefs load(const std::filesystem::path& data, std::optional<std::string>& said);
    [[nodiscard]] static Prefs load(const std::filesystem::path& data);
    /// The whole document as `save` writes it.
    [[nodiscard]] kavro_core::json::Object document() const;
    /// Writes the whole document atomically, pretty-printed; failures are not reported. The presets folder of
    /// `data` follows its preset lists.
    void save(const std::filesystem::path& data) const;
    /// Takes the preset lists of the presets folder of `data` in (the folder's win over ours), and gives the
    /// folder the lists it lacks. Called at start and when a folder already holding presets is adopted. The
    /// sentence to show when the folder's file was set aside.
    std::optional<std::string> take_folder_presets(const std::filesystem::path& data);
    /// Puts `id` first in `last_opened`, removing its earlier place; keeps at most `MAX_LAST_OPENED`.
    void opened(std::string_view id);
    /// Keeps a project's playhead (seconds; not a finite positive number: 0) first in `playheads`, replacing its
    /// earlier entry; keeps at most `MAX_LAST_OPENED` projects.
    void keep_playhead(std::string_view id, double seconds);
    /// The saved playhead of a project in seconds; 0 when none is kept.
    [[nodiscard]] double playhead(std::string_view id) const;

    /// The keys this program does not type here, as JSON object text.
    std::string kept = "{}";
};

/// The interface zoom "uiScale" snapped to `UI_SCALES` (1 when absent or matching none).
[[nodiscard]] float ui_scale(const Prefs& prefs);

/// The interface sizes the settings offer, smallest first.
inline constexpr float UI_SCALES[] = {0.85f, 1.0f, 1.1f, 1.25f, 1.5f};
/// The first of `UI_SCALES` within 0.001 of `scale`; 1 when none is (NaN included).
[[nodiscard]] float snap_scale(float scale);
/// Stores `snap_scale(scale)` as "uiScale".
void set_ui_scale(Prefs& prefs, float scale);

/// The edit settings, the document's "edit" section; a missing or malformed value gives its default, a value
/// outside its allowed set its repair value (`EditSettings::clean`).
using kavro_core::preferences::EditSettings;
/// The frame rates new projects may have.
using kavro_core::preferences::FRAME_RATES;
[[nodiscard]] EditSettings edit_settings(const Prefs& prefs);
/// Stores `settings` as the document's "edit" section (all 18 keys, in their order) and publishes the parts
/// other libraries read (the encoder preference).
void set_edit_settings(Prefs& prefs, const EditSettings& settings);
/// Publishes the parts of the edit settings that other libraries read on their own threads.
void publish(const EditSettings& settings);
/// The player clock kept in the "editor" section: true (frames) unless "framesClock" is false.
[[nodiscard]] bool frames_clock(const Prefs& prefs);
void set_frames_clock(Prefs& prefs, bool frames);
/// "betaUpdates": whether this copy is on the beta channel; false when absent or not a boolean.
inline constexpr std::string_view BETA_UPDATES = "betaUpdates";
[[nodiscard]] bool beta_updates(const Prefs& prefs);
void set_beta_updates(Prefs& prefs, bool on);
/// "onboarded": the first start's downloads were done (or passed over); false when absent or not a boolean.
inline constexpr std::string_view ONBOARDED = "onboarded";
[[nodiscard]] bool onboarded(const Prefs& prefs);
void set_onboarded(Prefs& prefs, bool done);
/// "aiStyle": the id of the style every new video starts with; none (absent or empty) while the AI picks one per
/// script.
inline constexpr std::string_view AI_STYLE = "aiStyle";
[[nodiscard]] std::optional<std::string> ai_style(const Prefs& prefs);
void set_ai_style(Prefs& prefs, std::optional<std::string_view> id);
/// "splashReel": the version whose first start played the splash's reel; empty when absent or not a text.
inline constexpr std::string_view SPLASH_REEL = "splashReel";
[[nodiscard]] std::string splash_reel(const Prefs& prefs);
void set_splash_reel(Prefs& prefs, std::string_view version);

/// "chatAi": the AI the person picked for the chat, as {"provider": the provider's id, "model": its model row's
/// id}; none while nothing was picked (absent, not an object, or a provider that isn't a text).
struct ChatAi {
    std::string provider;
    std::string model;
    bool operator==(const ChatAi&) const = default;
};
inline constexpr std::string_view CHAT_AI = "chatAi";
[[nodiscard]] std::optional<ChatAi> chat_ai(const Prefs& prefs);
/// Stores the pick (the caller saves).
void set_chat_ai(Prefs& prefs, const ChatAi& pick);

/// The AI voice chosen for voiceovers, the document's "aiVoice" section. A chat video run copies it whole at its
/// start.
struct AiVoice {
    std::string service = "ai33pro";  ///< "ai33pro" selects AI33 Pro, anything else ElevenLabs
    kavro_core::json::Value eleven;   ///< the ElevenLabs voice settings (with "voiceId"), kept as stored
    kavro_core::json::Value ai33;     ///< the AI33 Pro voice settings ("sourceProvider", "voiceId", "speed")
    std::string name;                 ///< the chosen voice's name; empty when none is chosen

    /// Every key at its default: the ElevenLabs settings with no input, AI33 Pro's source "elevenlabs", no voice
    /// and speed 1.
    [[nodiscard]] static AiVoice defaults();
    [[nodiscard]] bool is_ai33() const { return service == "ai33pro"; }
    /// The section as written: "service", "eleven", "ai33", "name".
    [[nodiscard]] kavro_core::json::Object object() const;
    bool operator==(const AiVoice&) const = default;
};

/// The "aiVoice" section; a missing section or key takes its default, a service or name that is not a text too.
[[nodiscard]] AiVoice ai_voice(const Prefs& prefs);
/// Stores the section (the caller saves).
void set_ai_voice(Prefs& prefs, const AiVoice& voice);

/// What the assistant starts a new video with, the document's "aiVideo" section: the choices its questions come
/// preselected with and the cut and transition lengths of the run.
struct AiVideo {
    std::uint32_t frame = 0;    ///< 0 "16:9", 1 "9:16"
    std::uint32_t quality = 1;  ///< 0 "720p", 1 "1080p"
    bool cut_free = false;      ///< cuts may run longer than `longest` (Locked otherwise)
    double shortest = 1.5;      ///< seconds; 0.5 ≤ shortest ≤ longest − 0.5
    double longest = 3.0;       ///< seconds; at most 10
    std::uint32_t between = 1;  ///< between lines: 0 off, 1 dissolve, 2 fade through black
    double transition = 0.5;    ///< seconds, 0.2 to 1.2
    /// The cut lengths were set by the user (else a portrait video keeps its own shorter cuts).
    bool cuts_set = false;

    /// Within the ranges above: steps of 0.1 s, the shortest cut at least 0.5 s under the longest.
    [[nodiscard]] AiVideo clean() const;
    [[nodiscard]] kavro_core::json::Object object() const;
    bool operator==(const AiVideo&) const = default;
};
/// The "aiVideo" section, cleaned; a missing section or key takes its default.
[[nodiscard]] AiVideo ai_video(const Prefs& prefs);
/// Stores the section cleaned (the caller saves).
void set_ai_video(Prefs& prefs, const AiVideo& video);

/// How a chat video run checks its stock pictures, the document's "aiCheck" section.
struct AiCheck {
    bool on = true;           ///< pictures are checked on this computer (off: the best word match, in site order)
    bool strong_only = true;  ///< only pictures judged Strong are placed (else Usable ones too)
    /// Script lines the picture plan asks the AI about in one request, 1 to 12.
    std::uint32_t parts_per_request = 12;

    [[nodiscard]] AiCheck clean() const;
    [[nodiscard]] kavro_core::json::Object object() const;
    bool operator==(const AiCheck&) const = default;
};
/// The "aiCheck" section, cleaned; a missing section or key takes its default.
[[nodiscard]] AiCheck ai_check(const Prefs& prefs);
/// Stores the section cleaned (the caller saves).
void set_ai_check(Prefs& prefs, const AiCheck& check);

}  // namespace kavro_editor::prefs
