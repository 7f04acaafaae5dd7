// The guide's topics in the order its list shows them, one function a topic. Keys and the file manager are named
// by marks that `keys_here` turns into this system's words: {Mod}, {Shift}, {Alt}, {Backspace}, {Files}.
#include "detail/resources.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/guide.h"

namespace kavro_editor::guide {
namespace {

// A picture built into the program, found by its name.
Picture picture(std::string_view name, std::string_view caption, std::vector<Mark> marks) {
    const resources::Blob blob = resources::guide_picture(name);
    return {name, {blob.data, blob.size}, caption, std::move(marks)};
}

Topic topic_start() {
    return {"start",
            "Start a project",
            "house",
            "Home is where every video starts and where your projects wait.",
            {picture("home", "Home", {{1, 600, 392}, {2, 364, 476}, {3, 1190, 532}, {4, 278, 778}, {5, 478, 72}})},
            {{1, "Drag clips onto New project, or press Choose files\u2026. Kavro makes the project and opens it."},
             {2, "The first clip sets the video\u2019s shape. Pick 9:16, 16:9, 1:1 or 4:5 first if you want another."},
             {3, "Last opened: Resume takes you back to where you stopped."},
             {4, "Your projects. Right-click one to rename, duplicate, export it as a file or move it to the Trash."},
             {5, "Search projects, templates and actions \u2014 or press {Mod}K anywhere."}},
            {}};
}

Topic topic_editor() {
    return {
        "editor",
        "The editor at a glance",
        "layout-grid",
        "Every part of the editor, and what it is for.",
        {picture(
            "editor", "The editor",
            {{1, 44, 296}, {2, 372, 226}, {3, 802, 321}, {4, 1202, 261}, {5, 272, 594}, {6, 613, 770}, {7, 1410, 58}})},
        {{1, "Tools: Media, Audio, Text, Stickers, Effects, Transitions, Captions, Filters and Adjustment."},
         {2, "The library of the tool you picked. Drag anything from it onto the timeline, or press its +."},
         {3, "The player. Space plays and pauses; drag a picture in it to move or resize it."},
         {4,
          "Details of what you picked \u2014 Picture, Mask, Speed, Motion, Colour, Sound. Nothing picked: the "
          "project."},
         {5, "Timeline tools: split, delete, marker, keyframe, and the switches on the right (snapping, linkage)."},
         {6, "The timeline: your video from left to right. The main track at the bottom, layers above it."},
         {7, "Export when you are done."}},
        {}};
}

Topic topic_cut() {
    return {"cut",
            "Cut, trim and move",
            "scissors",
            "The timeline is where the video is put together.",
            {picture("timeline", "A clip picked on the timeline",
                     {{1, 416, 770}, {2, 272, 594}, {3, 385, 594}, {4, 258, 115}})},
            {{1, "Click a clip to pick it. Drag it to move it; drag its left or right edge to trim it."},
             {2, "Put the playhead where you want and press {Mod}B (Split) to cut the clip in two."},
             {3, "Delete ({Backspace}) removes the picked clip; the clips after it close up."},
             {4, "Add your own clips, pictures and sounds with Import, or drag them in from {Files}."},
             {0, "{Mod}Z undoes, {Shift}{Mod}Z redoes \u2014 everything you do can be undone."},
             {0, "Zoom the timeline with a pinch, or {Mod} and scroll."}},
            {{GuideAction::Shortcuts, "All keyboard shortcuts"}}};
}

Topic topic_text() {
    return {"text",
            "Add text",
            "type",
            "Titles, labels and styled text that can move.",
            {picture("text", "Text", {{1, 196, 112}, {2, 264, 140}, {3, 802, 321}, {4, 1500, 322}, {5, 374, 722}})},
            {{1, "Add text puts a text at the playhead. Text template and Styles give ready-made looks."},
             {2, "Point at a look to see it move; click it to use it on the picked text."},
             {3, "Type on the player: double-click the text. Drag it to place it, its corners to size it."},
             {4, "Details: font, size, colour, stroke and shadow; Motion makes it come in, loop and go out."},
             {5, "The text is a clip of its own: trim it to show it for as long as you want."}},
            {}};
}

Topic topic_captions() {
    return {
        "captions",
        "Captions",
        "captions",
        "Words on screen from what is said \u2014 free, on this computer.",
        {picture("captions", "Auto captions", {{1, 206, 112}, {2, 256, 265}, {3, 338, 545}, {4, 802, 381}})},
        {{1,
          "Auto captions listens to the video\u2019s speech. Enter manually, Templates and Local captions are below "
          "it."},
         {2, "This computer is free and private (the model is downloaded once). ElevenLabs is the paid choice."},
         {3, "Generate. The captions come on the Captions track, one undo step."},
         {4, "Click a caption to change its words, style and motion. Add language makes a second language."}},
        {}};
}

Topic topic_transitions() {
    return {
        "transitions",
        "Transitions",
        "film",
        "How one clip turns into the next.",
        {picture("transitions", "A transition picked", {{1, 301, 276}, {2, 529, 770}, {3, 1266, 291}, {4, 1508, 532}})},
        {{1, "Point at a transition to see it; drag it onto the place between two clips, or click it there."},
         {2, "Its mark sits between the clips. Click it to pick it."},
         {3, "Its length and its own settings."},
         {4, "Apply to all puts it between every two clips."}},
        {}};
}

Topic topic_effects() {
    return {
        "effects",
        "Effects",
        "sparkles",
        "Looks over the video: glow, shake, blur, glitch and more.",
        {picture("effects", "Effects", {{1, 301, 279}, {2, 346, 722}, {3, 196, 150}})},
        {{1, "Point at an effect to see it on a picture; drag it onto the timeline over the clips it should change."},
         {2, "The effect is a clip of its own above the video: move and trim it like any clip."},
         {3, "Blur a part blurs or pixelates just an area \u2014 a face, a number plate."}},
        {}};
}

Topic topic_colour() {
    return {
        "colour",
        "Colour and filters",
        "palette",
        "Make a clip warmer, brighter, moodier \u2014 or match two clips.",
        {picture("colour", "A filter and the Colour page",
                 {{1, 299, 400}, {2, 1398, 110}, {3, 1268, 264}, {4, 1140, 548}})},
        {{1, "Filters: click one to put it on the picked clip, or drag it onto the timeline to cover several clips."},
         {2, "The Colour page of a picked clip: Basic, HSL, Curves, Colour wheel."},
         {3, "How strong the filter is."},
         {4, "Auto adjust fixes light and colour in one click; Colour match makes it look like another clip."}},
        {}};
}

Topic topic_sound() {
    return {"sound",
            "Sound and music",
            "music",
            "Music, sound effects, and a clip\u2019s own sound made clean.",
            {picture("audio", "Audio: music and sound effects", {{1, 190, 150}, {2, 276, 145}}),
             picture("sound", "A clip\u2019s Sound page", {{3, 1250, 281}, {4, 1250, 366}, {5, 1138, 489}})},
            {{1, "Audio has music by mood, sound effects, and sounds you took out of clips."},
             {2, "Search, press \u25B6 to listen, + to add it at the playhead."},
             {3, "Reduce noise removes hiss and hum by AI on this computer; Enhance voice makes speech clear."},
             {4, "Isolate voice keeps only the voice \u2014 or removes it and keeps the music."},
             {5, "Separate audio puts a clip\u2019s sound on its own track to edit it apart."}},
            {}};
}

Topic topic_speed() {
    return {
        "speed",
        "Speed and keyframes",
        "zap",
        "Slow motion, speed ramps, and anything that changes over time.",
        {picture("speed", "Speed \u203A Curve", {{1, 1444, 180}, {2, 1389, 230}, {3, 1140, 402}}),
         picture("keyframes", "Keyframes", {{4, 1515, 214}, {5, 504, 905}})},
        {{1, "Standard: one speed for the clip (0.1\u00D7 to 100\u00D7). Curve: speed that changes along the clip."},
         {2, "Ready-made curves \u2014 Hero, Bullet, Montage\u2026 \u2014 or draw your own."},
         {3, "Freeze frame holds the frame at the playhead."},
         {4,
          "The \u25C7 beside a value adds a keyframe at the playhead; set another value later on and it moves between "
          "them."},
         {5, "{Alt}K shows the clip\u2019s keyframes under it; drag one to move it."}},
        {}};
}

Topic topic_record() {
    return {"record",
            "Record your screen",
            "monitor-play",
            "Record a screen or a window, with your voice and your camera \u2014 then polish it.",
            {picture("record", "Record screen",
                     {{1, 372, 319}, {2, 905, 262}, {3, 905, 415}, {4, 1110, 518}, {5, 1068, 858}}),
             picture("screen", "A recording\u2019s Screen page", {{6, 1136, 214}, {7, 1190, 384}, {8, 360, 790}})},
            {{1, "Pick a whole screen or one window."},
             {2, "Your microphone and the computer\u2019s own sound."},
             {3, "Your camera, as a bubble you can move on the screen."},
             {4, "Auto zoom zooms in where you click; Smooth pointer draws a clean, smooth pointer."},
             {5, "Start recording. {Mod}{Shift}2 stops it any time."},
             {6, "Zooms: Auto zoom again, Add zoom, or pick one to change how close and where it looks."},
             {7, "The pointer: your computer\u2019s own or Kavro\u2019s, its size, smoothing and click rings."},
             {8, "Zooms are blocks on the clip \u2014 drag them, stretch them, {Backspace} deletes."}},
            {}};
}

Topic topic_transcript() {
    return {
        "transcript",
        "Edit by the words",
        "file-text",
        "Cut a video by deleting words in its transcript.",
        {picture("transcript", "Captions \u203A Transcript", {{1, 330, 342}, {2, 262, 242}, {3, 258, 200}})},
        {{1, "The words said, as text. Click a word to jump there; drag over words to pick them."},
         {2,
          "Delete (or {Backspace}) cuts those words out of the video \u2014 the picture, the camera, the sound and "
          "the "
          "captions together."},
         {3, "Remove fillers takes out every \u201Cum\u201D and \u201Cuh\u201D; Shorten pauses cuts long silences."},
         {0, "First let Auto captions hear the speech; then the Transcript has the words."}},
        {}};
}

Topic topic_cutout() {
    return {
        "cutout",
        "Remove a background",
        "eraser",
        "Keep the person, clear what is behind them \u2014 no green screen needed.",
        {picture("camera", "A camera\u2019s background removed", {{1, 1530, 534}, {2, 960, 404}})},
        {{1,
          "Remove the background (AI) on the Camera page, or Keep the person (AI) under Picture \u203A Remove BG for "
          "any clip."},
         {0, "Fast works at once. Better (a one-time 26 MB download) keeps hair and edges finer; it is slower."},
         {2, "Only the person shows; what is under them shows through."},
         {0, "A green or blue screen? Chroma key under Remove BG removes one colour."}},
        {}};
}

Topic topic_shape() {
    return {"shape",
            "Change the shape",
            "square",
            "Make the same video for YouTube, Reels or a square post.",
            {picture("shape", "The video in 9:16", {{1, 908, 542}, {2, 1542, 542}})},
            {{1, "The ratio button under the player: 16:9, 9:16, 1:1, 4:5 and more, and what fills the sides."},
             {2, "Project settings (Modify) set the shape, size and frame rate too."}},
            {}};
}

Topic topic_export() {
    return {
        "export",
        "Export",
        "download",
        "Make the video file.",
        {picture("export", "The export window", {{1, 432, 426}, {2, 1230, 438}, {3, 1230, 532}, {4, 1237, 931}})},
        {{1, "The cover: drag along to pick the frame it shows."},
         {2, "Resolution (up to 4K) and frame rate. Presets for YouTube, Reels and TikTok set them for you."},
         {3, "Codec and format: H.264 MP4 plays everywhere. Also: the sound on its own, captions as a file, a GIF."},
         {4, "Export. Keep editing while it works; it tells you when it is done."}},
        {}};
}

Topic topic_help() {
    return {
        "help",
        "If something is wrong",
        "circle-help",
        "Find out why, and tell us.",
        {picture("check", "Check this computer", {{1, 494, 351}, {2, 1068, 768}})},
        {{1, "Check this computer shows what Kavro can use here: graphics, video export, disk space, the internet."},
         {2, "Copy results and send them to us with Send feedback (you can add screenshots)."},
         {0, "If Kavro closes by itself, it offers to send a crash report the next time it opens."}},
        {{GuideAction::Check, "Check this computer"},
         {GuideAction::Feedback, "Send feedback"},
         {GuideAction::WhatsNew, "What\u2019s new"}}};
}

// Kavro AI's own topics: the chat, a video from a script, its voice, the AIs and keys, and its projects. They have
// no pictures of their own; their steps read as a list.
Topic ai_chat() {
    return {"chat",
            "Ask Kavro AI",
            "message-square",
            "Say what you want in the chat; an AI of yours answers and does it.",
            {},
            {{1,
              "Type where the box reads \u201cPaste a script, or tell me what to make\u2026\u201d and press Send. A "
              "chat in a project can change that project."},
             {2, "The model menu beside the box picks the AI that answers and its model."},
             {3, "A reply that changed the project has an Undo that puts it back."},
             {0, "Your chats are listed on the left; archived ones are in Settings › General."}},
            {}};
}

Topic ai_script() {
    return {"script",
            "A video from a script",
            "clapperboard",
            "Paste a script and Kavro AI makes the video: voice, footage and cuts on the words.",
            {},
            {{1, "Choose Video from a script and paste your script (40 words or more)."},
             {2, "Answer the questions card: the format, pictures or clips, and the transition between lines."},
             {3, "The steps show how far it got. Stop ends the run; Try again goes on from where it stopped."},
             {4, "When the video is made, Open editor opens its project in the editor."}},
            {}};
}

Topic ai_voice() {
    return {"voice",
            "The voice",
            "audio-lines",
            "The voice is a paid step, and it always asks first.",
            {},
            {{1, "The voice card names the service and the voice, and about how many characters it uses."},
             {2, "Allow once makes it; Change voice picks another service or voice; Not now spends nothing."},
             {3, "Use my recording speaks the script with your own voice instead."},
             {0, "Settings › Voice keeps the service and voice every new video starts with."}},
            {}};
}

Topic ai_keys() {
    return {"keys",
            "AIs and keys",
            "key-round",
            "Kavro AI works with the AIs and services you connect.",
            {},
            {{1, "Settings › AI & keys: sign in to an AI app, or add an API key."},
             {2, "Add the voice services’ and the stock sites’ keys there too."},
             {0, "Settings › General says which AI takes over when the one you picked fails."}},
            {}};
}

}  // namespace

std::span<const Topic> topics() {
    static const std::vector<Topic> TOPICS = {
        topic_start(),   topic_editor(), topic_cut(),    topic_text(),  topic_captions(), topic_transitions(),
        topic_effects(), topic_colour(), topic_sound(),  topic_speed(), topic_record(),   topic_transcript(),
        topic_cutout(),  topic_shape(),  topic_export(), topic_help()};
    // Kavro AI's help is about Kavro AI: the editor's topics describe screens it doesn't show first.
    static const std::vector<Topic> AI_TOPICS = {ai_chat(), ai_script(), ai_voice(), ai_keys(), topic_help()};
    return flavor::FLAVOR.load() == 1 ? std::span<const Topic>(AI_TOPICS) : std::span<const Topic>(TOPICS);
}

}  // namespace kavro_editor::guide
