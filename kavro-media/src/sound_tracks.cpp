// The sound tracks of a file as a person reads them: number, title, language and channels.
#include "kavro_media/audio.h"

#include "kavro_core/text.h"
#include "kavro_core/utf8.h"

#include "detail/av.h"
#include "kavro_media/probe.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kavro_media::audio {

using namespace kavro_media::detail;

// Gives one label per sound stream in file order, such as "Track 1 · English · Stereo". The list
// is empty both when the file cannot be opened and when it has no sound.
std::vector<std::string> sound_tracks(const std::filesystem::path& path) {
    probe::init();
    auto input = open_input(path);
    if (!input) return {};
    std::vector<std::string> labels;
    int n = 0;
    for (unsigned i = 0; i < (*input)->nb_streams; ++i) {
        const AVStream* st = (*input)->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        // The number counts sound streams only: with a picture at stream 0 and sound at 1 and 2,
        // the labels say Track 1 and Track 2. It is not FFmpeg's stream index.
        std::vector<std::string> parts{fmt::format("Track {}", ++n)};
        const AVDictionaryEntry* title = av_dict_get(st->metadata, "title", nullptr, 0);
        // The handler name is asked for only when there is no title tag at all; a blank title does
        // not lead to it.
        if (title == nullptr) title = av_dict_get(st->metadata, "handler_name", nullptr, 0);
        if (title != nullptr) {
            std::string_view t = kavro_core::text::trim_ascii(title->value);
            // Muxers name unnamed tracks after their handler ("SoundHandler"): such a name says nothing.
            constexpr std::string_view HANDLER_NAME = "Handler";
            // The test is case-sensitive, matches anywhere in the text and applies to a real title
            // too.
            if (!t.empty() && t.find(HANDLER_NAME) == std::string_view::npos) {
                // The first 40 characters (code points) of the trimmed text.
                std::string text = kavro_core::utf8::lossy(t);
                // `at` is a byte offset that moves one character per round: past the lead byte,
                // then past the continuation bytes (10xxxxxx). An "é" moves it by 2, so the cut
                // never splits a character.
                std::size_t at = 0;
                for (int k = 0; k < 40 && at < text.size(); ++k) {
                    ++at;
                    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
                }
                parts.push_back(text.substr(0, at));
            }
        }
        if (const AVDictionaryEntry* lang = av_dict_get(st->metadata, "language", nullptr, 0)) {
            // A code missing from the table adds nothing to the label.
            if (auto name = language_name(lang->value)) parts.emplace_back(*name);
        }
        // A channel count of 0 leaves this part out.
        int ch = st->codecpar->ch_layout.nb_channels;
        if (ch == 1)
            parts.emplace_back("Mono");
        else if (ch == 2)
            parts.emplace_back("Stereo");
        else if (ch >= 3)
            parts.push_back(fmt::format("{} channels", ch));
        labels.push_back(fmt::format("{}", fmt::join(parts, " \xC2\xB7 ")));
    }
    return labels;
}

// Matches the code exactly, in lower case: "de", "deu" and "ger" all give German, "GER" gives
// nothing. The third slot holds a second three-letter code where a language has one.
std::optional<std::string_view> language_name(std::string_view code) {
    struct Row {
        std::string_view codes[3];
        std::string_view name;
    };
    // The names are string literals, so the view returned stays valid after the call.
    static constexpr Row ROWS[] = {
        {{"en", "eng", ""}, "English"},    {{"fr", "fra", "fre"}, "French"}, {{"de", "deu", "ger"}, "German"},
        {{"es", "spa", ""}, "Spanish"},    {{"it", "ita", ""}, "Italian"},   {{"pt", "por", ""}, "Portuguese"},
        {{"ru", "rus", ""}, "Russian"},    {{"ja", "jpn", ""}, "Japanese"},  {{"ko", "kor", ""}, "Korean"},
        {{"zh", "zho", "chi"}, "Chinese"}, {{"ar", "ara", ""}, "Arabic"},    {{"hi", "hin", ""}, "Hindi"},
        {{"ur", "urd", ""}, "Urdu"},       {{"tr", "tur", ""}, "Turkish"},   {{"nl", "nld", "dut"}, "Dutch"},
    };
    if (code.empty()) return std::nullopt;
    for (const Row& row : ROWS) {
        for (std::string_view c : row.codes) {
            if (!c.empty() && c == code) return row.name;
        }
    }
    return std::nullopt;
}

}  // namespace kavro_media::audio
