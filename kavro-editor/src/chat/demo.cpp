/*
 * Builds fixed sample content for the chat screens: the project and chat lists, the account
 * limits, and the events of each sample thread. The chat id ties it together: data() lists the
 * ids, and events() looks an id up in its own table and runs that chat's builder function. The
 * builders share small helpers that wrap texts and numbers into event types, and their figures are
 * typed by hand, so one changed in a thread may have to change in its header and in data() too.
 * Apart from this, design_stills() turns a folder of images into a picture list of fixed length.
 */
#include "kavro_editor/chat/demo.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace kavro_editor::chat::demo {

std::string sample_row_act(std::string_view item) {
    return fmt::format("{} works on your own projects and chats \u2014 this one is a sample, so nothing changed.",
                       item);
}

namespace it = real_chat::item;
using real_chat::Event;
using real_chat::Header;
using real_chat::Pic;
using real_chat::Thread;

namespace {

// Keeps the order and any repeats of the numbers given.
std::vector<Pic> pics(std::initializer_list<std::size_t> list) {
    std::vector<Pic> out;
    for (const auto i : list) out.emplace_back(i);
    return out;
}

it::Said said(std::string text, std::optional<std::string> quote = std::nullopt) {
    return it::Said{std::move(text), std::move(quote)};
}

// Sets the three texts by name, so anything else an AiReply holds keeps its default.
it::AiReply reply(std::string head, std::string body, std::string foot) {
    it::AiReply r;
    r.head = std::move(head);
    r.body = std::move(body);
    r.foot = std::move(foot);
    return r;
}

// The six numbers are matched by position and share one type, so two swapped ones still compile.
// They have to agree with the owner's line after them: in sixty(), transition 3, style 4 and speed
// 1 go with "Wipe", "True crime" and "Best"; in sixty_short(), 0, 11 and 0 go with "Dissolve",
// "Fast reel" and "Fast".
it::LookAsk look(std::uint8_t format, std::uint8_t visuals, std::uint8_t transition, std::uint8_t hook,
                 std::uint8_t style, std::uint8_t speed, bool answered) {
    return it::LookAsk{format, visuals, transition, hook, style, speed, answered};
}

// Steps are marked done in unfinished chats too; work still running is shown by an it::Working
// event instead.
it::StepLine step(std::string text) { return it::StepLine{std::move(text), real_chat::Mark::Done}; }

// The host is under the reserved "example" domain, so neither page can lead to a real site.
constexpr std::string_view SONG_PAGE = "https://songs.example/watch/golden-hour";
constexpr std::string_view CITY_PAGE = "https://songs.example/watch/city-lights";
constexpr std::string_view SONG_SAID =
    "This is a song \u2014 I'll make its lyric video, with every word on screen exactly when it is sung.";
constexpr std::string_view TAP_LINES = "Tap the first and the last line of the part you want (60 seconds at most).";

// The one thread told from script to finished video. The estimate of 1305 seconds comes from the
// word count, at about 2.5 words a second; the recording's 18:45 is the real length, and it
// returns as 1125 seconds in the closing message.
std::vector<Event> sixty() {
    std::vector<Event> e;
    e.emplace_back(it::Script{3262, {}});
    e.emplace_back(said("Got the script \u2014 364 lines, 3262 words, about 1305 seconds.",
                        "If you're over sixty, there's a good chance someone has told you to stay away from peanut "
                        "butter."));
    e.emplace_back(reply("Kavro AI \u00b7 Gemini Flash-Lite \u00b7 your Gemini key \u00b7 12:28 PM",
                         "I have started creating your video. Please answer the questions that now appear, and "
                         "approve the paid voice to proceed.",
                         "1 action \u00b7 0 edits \u00b7 7 s"));
    e.emplace_back(look(0, 0, 3, 0, 4, 1, true));
    e.emplace_back(it::Owner{"16:9 \u00b7 1080p \u00b7 Pictures + clips \u00b7 Wipe \u00b7 True crime \u00b7 Best"});
    e.emplace_back(said("Your own recording is the voice."));
    e.emplace_back(step("Your recording \u00b7 If you're over sixty.mp3 \u00b7 18:45 \u2014 nothing spent"));
    e.emplace_back(said("I'll cut each line where the voice names each thing."));
    e.emplace_back(
        step("364 lines \u2192 388 parts \u00b7 Topic: peanut butter for seniors \u00b7 5 named things, 69 "
             "things, 166 ideas \u2192 pictures, 117 topic shots, 20 actions, 11 places"));
    e.emplace_back(step("Voice ready \u00b7 18:45 \u00b7 Your recording \u00b7 If you're over sixty.mp3"));
    e.emplace_back(said("I'll find footage for every part."));
    // The total of 2329 is 2252 from YouTube plus 77 of the owner's files, which gives the 97 %
    // and 3 %. The third pair counts searches and is not part of the sum.
    e.emplace_back(
        it::Found{"2 sites \u00b7 388 parts",
                  pics({2, 4, 6, 8, 10, 12}),
                  {{"YouTube", "2252 \u00b7 97 %"}, {"your files", "77 \u00b7 3 %"}, {"YouTube", "51 searches"}},
                  2329});
    e.emplace_back(said("I'll check every picture against its words."));
    // 184 matched and 132 weak make the 316 parts; the next step splits the 184 into 170 strong
    // and 14 usable.
    e.emplace_back(it::Checking{"184 of 316 parts matched \u00b7 132 weak \u00b7 YouTube: 227 clips downloaded",
                                pics({5, 1, 7, 9, 13, 15}), 316});
    e.emplace_back(step("170 strong \u00b7 14 usable"));
    e.emplace_back(said("I'll watch the finished video and fix weak cuts."));
    e.emplace_back(step("Watched 258 cuts: fixed 161, 52 still weak"));
    e.emplace_back(it::Heading{});
    e.emplace_back(said("166 cuts are weak. Choose another picture or leave them as they are."));
    // Three cuts are spelled out and 163 more are only counted, which makes the 166 of the message
    // above. In each row the last number repeats the row's picture.
    e.emplace_back(it::WeakCuts{
        {
            {"there's a good chance someone has told you", "Shows: Peanut butter jar on stool \u2014 shows it", Pic{3},
             2, false, 3},
            {"But what if that jar in your cupboard is", "The check found no strong match for it", Pic{11}, 5, true,
             11},
            {"cheapest, simplest foods you can eat", "Marked weak when the video was made", Pic{14}, 6, false, 14},
        },
        163});
    e.emplace_back(
        said("The video is ready \u2014 1125 seconds, 220 cuts \u00b7 166 weak cuts (amber in the editor)\n"
             "Watched the video (258 cuts): fixed 161, 52 still weak."));
    e.emplace_back(it::Video{"If you're over sixty, there's a",
                             "Video \u00b7 18:45 \u00b7 16:9 \u00b7 1080p \u00b7 saved in the project",
                             "18:45",
                             Pic{6},
                             {{"Voice", "Your recording \u00b7 If you're over sixty.mp3"},
                              {"Cuts", "220 cuts \u00b7 166 weak"},
                              {"Stock credits", "165"}}});
    // Same count as the "Stock credits" entry of the video above.
    e.emplace_back(it::Credits{165});
    return e;
}

// Stops in the middle of the work: the last event is a running one, as the header's "3 of 6 steps"
// says.
std::vector<Event> sixty_short() {
    std::vector<Event> e;
    e.emplace_back(it::Script{412, {}});
    e.emplace_back(said("Got the script \u2014 41 lines, 412 words, about 165 seconds.",
                        "If you're over sixty, this one food may be the best thing in your kitchen."));
    e.emplace_back(look(2, 0, 0, 0, 11, 0, true));
    e.emplace_back(it::Owner{"9:16 \u00b7 1080p \u00b7 Pictures + clips \u00b7 Dissolve \u00b7 Fast reel \u00b7 Fast"});
    e.emplace_back(step("Voice ready \u00b7 2:45 \u00b7 ElevenLabs \u00b7 Bella"));
    e.emplace_back(step("41 lines \u2192 63 parts \u00b7 Topic: peanut butter for seniors"));
    e.emplace_back(said("I'll find footage for every part."));
    // 29 of 63 parts is 0.46, and 63 is the number of parts in the step above, so the three
    // figures change together.
    e.emplace_back(it::Working{"Looking for footage", "Now: \u201ca jar of peanut butter on a kitchen shelf\u201d",
                               0.46f, pics({1, 3, 5, 7, 9, 11}), 29, 63, false});
    return e;
}

// Ends on a look question not yet answered, so no owner line with the choices follows it, unlike
// the other script threads.
std::vector<Event> salt() {
    std::vector<Event> e;
    e.emplace_back(it::Script{156, {}});
    e.emplace_back(said("Got the script \u2014 14 lines, 156 words, about 62 seconds.",
                        "Sea salt is sold as the healthy salt. Is it?"));
    e.emplace_back(look(0, 0, 0, 0, 1, 0, false));
    return e;
}

// Waits at the question about the voice, so nothing is made yet: the header says "No video yet"
// and data() gives the project a length of 0. The look has hook 1, and this is the only thread
// with a trailer event.
std::vector<Event> honey() {
    std::vector<Event> e;
    e.emplace_back(it::Script{704, {}});
    e.emplace_back(said("Got the script \u2014 52 lines, 704 words, about 281 seconds.",
                        "Honey never spoils. Archaeologists have found pots of it in Egyptian tombs."));
    e.emplace_back(look(0, 0, 0, 1, 8, 1, true));
    e.emplace_back(
        it::Owner{"16:9 \u00b7 1080p \u00b7 Pictures + clips \u00b7 Dissolve \u00b7 Hook \u00b7 Nature & "
                  "wildlife \u00b7 Best"});
    e.emplace_back(it::Trailer{0, 8, false});
    e.emplace_back(it::VoiceAsk{"ElevenLabs", "Bella", 4210});
    return e;
}

// Begins in the middle of a conversation, with no script event, because its video already exists.
// The 61 in the review is the cut count of its header.
std::vector<Event> nokia() {
    std::vector<Event> e;
    e.emplace_back(it::Owner{"Make the first minute faster and check the pictures again."});
    e.emplace_back(reply("Kavro AI \u00b7 Claude Sonnet \u00b7 your Claude login \u00b7 9:12 PM",
                         "I'll cut the first minute shorter and watch the video again to fix weak cuts.",
                         "2 actions \u00b7 1 edit \u00b7 12 s"));
    e.emplace_back(it::Failure{"The voice wasn't made",
                               "ElevenLabs says the account has no credits left.",
                               {"Try again", "Use AI33 Pro", "Settings \u203a Voice"}});
    e.emplace_back(it::Review{pics({16, 17, 18, 19, 0, 2}), 38, 61});
    return e;
}

// Serves two chats. With `asked` the settings, the chosen lines and the plan are filled in;
// without it both choices are empty and the thread ends at the lines, still waiting for the owner.
std::vector<Event> song(bool asked) {
    std::vector<Event> e;
    e.emplace_back(it::Owner{std::string(SONG_PAGE)});
    e.emplace_back(said(std::string(SONG_SAID)));
    e.emplace_back(it::LyricSettings{asked ? std::optional<std::uint8_t>(2) : std::nullopt});
    e.emplace_back(said(std::string(TAP_LINES)));
    e.emplace_back(it::LyricLines{
        stand_in_lines(), asked ? std::optional(std::pair<std::uint32_t, std::uint32_t>{4, 10}) : std::nullopt});
    if (asked) e.emplace_back(it::LyricPlan{2});
    return e;
}

// The settings hold 0 here, which is a choice made; an open question is an empty optional, as in
// song(false).
std::vector<Event> city() {
    std::vector<Event> e;
    e.emplace_back(it::Owner{std::string(CITY_PAGE)});
    e.emplace_back(said(std::string(SONG_SAID)));
    e.emplace_back(it::LyricSettings{0});
    e.emplace_back(it::LyricPlan{5});
    e.emplace_back(it::LyricVideo{"City Lights", "0:30", 58});
    return e;
}

// Also the thread shown for every id that the table in events() doesn't list.
std::vector<Event> ideas() {
    std::vector<Event> e;
    e.emplace_back(it::Owner{"Give me three stronger first lines for a video about sea salt."});
    e.emplace_back(reply("Kavro AI \u00b7 Claude Sonnet \u00b7 your Claude login \u00b7 8:40 PM",
                         "Here are three:\n"
                         "1. \u201cThe salt in that pretty grinder came from the same sea as your table salt.\u201d\n"
                         "2. \u201cSea salt costs ten times more. Your body can't tell the difference.\u201d\n"
                         "3. \u201cOne spoon of sea salt holds something the label never mentions.\u201d",
                         "0 actions \u00b7 0 edits \u00b7 4 s"));
    return e;
}

// `items` is a plain function pointer, so a row can take a builder or a lambda that captures
// nothing; song() needs such a lambda to fix its argument.
struct Sample {
    std::string_view id;
    Header header;
    std::vector<Event> (*items)();
};

Header head(Pic picture, std::string_view title, std::string_view subtitle, bool in_project) {
    return Header{picture, std::string(title), std::string(subtitle), in_project};
}

}  // namespace

// Builds a new copy on each call, so a caller may change what it gets. Project lengths are in
// seconds and match the headers in events(): 1125.4 is 18:45, and 214 is 3:34.
live::Data data() {
    using live::Chat;
    using live::Limit;
    live::Data d;
    d.projects = {
        {"over-sixty",
         "If you're over sixty, there's a",
         {Chat{"c-sixty", "If you're over sixty, there's a\u2026", false},
          Chat{"c-sixty-2", "Shorter version for Shorts", true}},
         1125.4,
         "2026-10-24T18:45:00.000Z",
         std::nullopt,
         "Saved to account"},
        {"sea-salt",
         "Sea salt",
         {Chat{"c-salt", "The truth about sea salt", false}},
         62,
         "2026-10-24T16:20:00.000Z",
         std::nullopt,
         "Saving\u2026"},
        {"honey",
         "Honey and its 7 cures",
         {Chat{"c-honey", "Honey and its 7 cures", false}},
         0,
         "2026-10-23T21:05:00.000Z",
         std::nullopt,
         ""},
        {"nokia",
         "The rise and fall of Nokia",
         {Chat{"c-nokia", "The rise and fall of Nokia", false}},
         214,
         "2026-10-21T11:30:00.000Z",
         std::nullopt,
         "Will save when online"},
    };
    // "r-hook" and "r-voices" have no row in events(), so both open the thread of ideas().
    d.chats = {Chat{"r-song", "Golden Hour", true}, Chat{"r-city", "City Lights", false},
               Chat{"r-song-ask", "Golden Hour (another part)", false},
               Chat{"r-hook", "Ideas for a stronger first line", false},
               Chat{"r-voices", "Which voice fits a calm documentary?", false}};
    // The used share is a fraction: the composer's usage line turns 0.23 into "5 hours · 23%
    // used". It reads only the first row, so the order matters.
    d.chatgpt_limits = {Limit{"5 hours", "resets 18:40", 0.23f}, Limit{"Week", "resets Mon", 0.41f}};
    // With no used share the usage line falls back to the note: "5 hours · OK".
    d.claude_limits = {Limit{"5 hours", "OK", std::nullopt}};
    return d;
}

Thread events(std::string_view chat_id) {
    // Made once, on the first call. The rows hold builders rather than events, so only the thread
    // asked for is built, and anew each time.
    static const Sample SAMPLES[] = {
        {"c-sixty", head(0, "If you're over sixty, there's a", "Video ready \u00b7 18:45 \u00b7 220 cuts", true),
         sixty},
        {"c-sixty-2", head(0, "Shorter version for Shorts", "Making the video \u00b7 3 of 6 steps", true), sixty_short},
        {"c-salt",
         head(std::nullopt, "The truth about sea salt", "Not in a project yet \u00b7 starts one when the video is made",
              false),
         salt},
        {"c-honey", head(std::nullopt, "Honey and its 7 cures", "No video yet \u2014 make it first", true), honey},
        {"c-nokia", head(16, "The rise and fall of Nokia", "Video ready \u00b7 3:34 \u00b7 61 cuts", true), nokia},
        {"r-song", head(5, "Golden Hour", "Making the lyric video \u00b7 3 of 5 steps", false),
         [] { return song(true); }},
        {"r-song-ask", head(std::nullopt, "Golden Hour (another part)", "Not in a project yet", false),
         [] { return song(false); }},
        {"r-city", head(9, "City Lights", "Lyric video ready \u00b7 0:30", true), city},
    };
    for (const auto& s : SAMPLES) {
        if (s.id == chat_id) return Thread{s.header, s.items()};
    }
    // An unknown id gets this thread instead of an error; is_sample_chat() is what tells whether
    // an id belongs to the samples.
    return Thread{head(std::nullopt, "Ideas for a stronger first line", "Not in a project yet", false), ideas()};
}

// Times are in seconds, rising and without overlap, with a long pause from 29.3 to 42.1. The line
// in RETURNS is sung twice, at positions 4 and 8, so a line can't be told by its text alone.
std::vector<real_chat::item::LyricLine> stand_in_lines() {
    constexpr std::string_view RETURNS = "Hold on to the golden hour";
    return {
        {12.4f, 16.2f, "Morning light on the window pane"},
        {16.5f, 20.6f, "You were humming half a song"},
        {21.0f, 24.9f, "Every street was ours to name"},
        {25.3f, 29.3f, "And the day was never long"},
        {42.1f, 46.0f, std::string(RETURNS)},
        {46.3f, 50.2f, "Before the colours fade away"},
        {50.4f, 54.6f, "Keep me where the shadows run"},
        {54.9f, 58.6f, "Slow enough for us to stay"},
        {59.0f, 62.9f, std::string(RETURNS)},
        {63.2f, 67.4f, "Till the night puts out the sun"},
        {67.7f, 71.8f, "We can leave the lights off now"},
        {72.2f, 76.4f, "The sky still knows the way somehow"},
    };
}

// Asks data() rather than the table in events(), so listed chats without a thread of their own
// count too. Both lists have to be searched, as a chat is either in a project or on its own.
bool is_sample_chat(std::string_view chat_id) {
    const auto d = data();
    for (const auto& c : d.chats) {
        if (c.id == chat_id) return true;
    }
    for (const auto& p : d.projects) {
        for (const auto& c : p.chats) {
            if (c.id == chat_id) return true;
        }
    }
    return false;
}

real_chat::Pics design_stills(const std::optional<std::filesystem::path>& folder) {
    real_chat::Pics out;
    if (!folder) return out;
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // The error-code forms don't throw on a file system error: a folder that can't be opened gives
    // no files, and an error on the way ends the loop with the files found so far.
    for (std::filesystem::directory_iterator dir(*folder, ec), end; !ec && dir != end; dir.increment(ec)) {
        // The match is exact and case-sensitive: "a.JPG" and "a.jpeg" are passed over.
        if (dir->path().extension() == ".jpg") found.push_back(dir->path());
    }
    // A directory is listed in no set order; sorting keeps each picture number on the same file
    // from run to run.
    std::sort(found.begin(), found.end());
    // Has to come before the loop, where an empty list would mean a remainder by zero. The result
    // then has neither folder nor sources.
    if (found.empty()) return out;
    out.folder = *folder;
    // The list gets STILLS entries however many files there are: with 8 files, entry 9 is file 1
    // again, and files beyond STILLS go unused.
    for (std::size_t i = 0; i < STILLS; ++i) {
        out.sources.push_back({real_chat::Pics::Source::Kind::File, found[i % found.size()].string()});
    }
    return out;
}

}  // namespace kavro_editor::chat::demo
