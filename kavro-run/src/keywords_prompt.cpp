/*
 * Builds the full text of the picture-plan prompt from a fixed template and the lines of one
 * request. build_keyword_prompt first prepares each variable block as a string, with quoted_list
 * joining word lists and row_list numbering script lines, and then copies the template once from
 * left to right, putting a block wherever a slot name stands. Inserted text is not scanned again,
 * so braces in a script line or in the topic request come through unchanged. The number printed
 * before each line is the one the answer must return as phraseIndex, which ties this prompt to the
 * code that reads the answer.
 */
#include <kavro_run/keywords.h>

#include <map>
#include <string>
#include <string_view>

namespace kavro_run::keywords {

namespace {

// The picture-plan prompt; each slot is a name in braces.
constexpr std::string_view KEYWORD_PROMPT =
    R"KP(You plan the pictures of a narrated YouTube video ({frame} frame): every stretch of words gets its own stock photo or clip while it is spoken. Pictures follow what each sentence MEANS within the video's topic, not every noun in it.

{topic_block}
{style_block}{correction_block}
For EACH numbered line in "Lines", return exactly one item:
- "phraseIndex": the number in square brackets.
- "keyword": the most visual, concrete thing the line is about — 1 to 3 words copied EXACTLY from that line (same spelling). If the line only has pronouns, abstract words or a figure of speech, name the concrete thing it refers to, using the topic and the context. Give the same keyword to at most two lines.
- "query": a 1 to 4 word, filmable stock-footage search that contains the keyword.
- "fallbackQuery": a broader 1 to 3 word search to use when the query finds nothing.
- "means": what the line says within the topic, at most 8 words — decide it before the parts.
- "beat": what the line does in the video: "fact" (states something), "number" (a figure is the point), "place" (where), "person" (who), "question" (asks), "emotion" (fear, loss, shock, awe, anger, joy), "reveal" (a twist or the answer), "list" (a new item of a list or countdown), "quote" (someone's words), "calm" (gentle, reflective), "cta" (about the video or the viewer: subscribe, stay, in this video).
- "energy": how hard the line hits, 1 (quiet) to 5 (the most dramatic moments only).
- "emphasis": the 1 to 3 words the line leans on, copied EXACTLY from it, or "" when none stands out.
- "section": true when a new part of the video starts with this line (a new chapter, list item, place or time, or the story turns); otherwise false.
- "parts": the line cut into the stretches that each get their own picture, in spoken order. Together they must cover EVERY word of the line exactly once, in order: copy each part's "words" EXACTLY from the line (punctuation may be left out). At most 8 parts per line; a short line can be a single part. Lines of one sentence may share a subject: then show it in another shot (a close-up, hands, a field, a jar).
  - A word or phrase gets a part of its own only when the narration is about it: the viewer should see that thing, place, person, number or action at that moment ("With an ORAC score exceeding | blueberries, | pomegranate, | and red wine." is four parts).
  - Not a part of its own: a thing named inside a figure of speech or an idiom ("a needle in a haystack", "the tip of the iceberg"), words about the video or the viewer ("in this video", "today we will look at", "let's", "stay until the end", "don't forget to subscribe"), rhetorical questions and the framing of a quote. These words join a "topic" part: its searches show what the line means, on the video's topic.
  - Words that name nothing concrete (linking words, claims, feelings) stay together in one "idea" part; its searches show a real scene on the topic that fits what the line means.
  - The video's very first part (line [0]) is its hook, the shot that stops a viewer scrolling: unless its words name something a camera can film, mark it "imagined" and make its "show" the most striking shot of the whole topic (the monster at its most dramatic, not a rock or a sky).
  - A comparison of size or likeness ("longer than a bus", "as big as a hand", "a person could stand inside it") is not a part of its own: its words join the part about the thing compared, and that part's "show" carries the comparison (a Mosasaurus beside a boat, a tooth in a hand) — never a picture of the bus or the hand alone. So too after a pronoun: "It weighed as much as a small car" is one part: Titanoboa beside a small car. A comparison of force or power (the force of billions of atomic bombs) shows the event itself at its most violent, never the thing it is compared to.
  - Words like "it", "its", "they", "this beast" mean the creature or thing the earlier lines named: the part's "show" and its first search name that creature (never a generic "predator" or "animal").
  - An extinct creature — alive, or its body, senses, size, weight or hunt — is always "imagined" and its "show" is the creature itself: never another animal standing in for it (no wolf, dog or fox for a T. rex, no small snake for Titanoboa, no lizard for a dinosaur).
  - An event long ago (an asteroid strike, the fire, smoke and darkness after it) is "imagined", even when its words name things a camera can film today, and its scene never shows anything of today (cities, roads, cars, buildings, people today).
  - "kind": thing, name, number, action, place, idea or topic.
  - "queries": three stock searches, from exact to broad, each 1 to 5 words, each a filmable subject plus an action or a setting ("red wine glass", "pouring red wine", "wine"). The first search of an idea or topic part names something from the video's topic. Never use the words {banned}; "screen" or "video" only when the line is literally about one. An imagined part's third search is the bare name of its creature or event, 1 to 3 words ("tyrannosaurus", "megalodon", "asteroid impact").
  - "show": the real shot the picture must show, at most 12 words — never a symbol, a concept or a "representation".
  - "avoid": what must not be in it, at most 12 words (always charts, text and cartoons; add anything misleading, e.g. "white wine" for red wine).
  - "prefer": "photo", "clip" or "any" — a clip when the words describe movement or an action.
  - "look": "real" when a camera can photograph or film it today (a place, an animal or plant living now, a fossil or a museum skeleton, fire, the sea, a car, people); "imagined" when nobody could (an extinct animal alive, a monster, a creature from a myth, an event long ago, a scene nobody filmed) — such a part gets a picture made for it, so its "show" describes exactly that scene; "unseen" when no camera can film it directly (inside the body, a cell, a molecule, an artery, a clot, a planet or moon up close, a storm on another planet, a galaxy, deep space) — its "show" is a 3D medical or science animation (or a space probe's footage) of exactly that ("3D animation of plaque blocking a coronary artery", "Saturn's hexagon storm seen from above"), and its searches name it plainly ("coronary artery plaque", "Saturn hexagon storm").
  - "sound": a sound effect heard at these words, 1 to 3 English words ("dinosaur roar", "explosion", "ocean waves", "thunder"), only where the narration names something that makes a sound or a dramatic moment; otherwise "". Few: one every few lines at most.
  - "camera": for an imagined part, the camera that would have caught it, so the picture looks like real footage: {cameras}; "" for a real part. Vary the cameras across the video, as found footage does: mostly a phone video, a trail camera at night, CCTV, a camcorder or a helicopter window — a documentary photo at most one time in three.
  - "big" and "label": numbers only — the number as it should appear on screen ("40%") and 1 to 4 words saying what it is about ("lower blood sugar"); otherwise "". The number is drawn over the picture, so its picture shows the topic, never the digits.
- Words in square brackets were chosen by the owner: each bracketed run is a part of its own (the same words); cut the rest of that line around them.

Examples (other videos):
- Topic: turmeric for joint pain. "Turmeric is nature's fire extinguisher for inflammation." → means: turmeric calms swollen joints → "Turmeric" (thing: "fresh turmeric root", "turmeric powder in bowl", "turmeric") | "is nature's fire extinguisher for inflammation." (topic: "woman rubbing sore knee", "turmeric tea for joints", "golden milk mug") — no fire extinguisher.
- Topic: turmeric for joint pain. "Stay with me until the end, because the last one surprised me." → means: a promise about the video → the whole line (topic: "turmeric roots at a market", "spices in wooden bowls", "golden turmeric tea").
- Topic: the history of coffee. "For centuries, people trusted what grew around them." → means: people used local plants → the whole line (idea: "farmer picking coffee cherries", "roasting coffee beans in pan", "coffee plantation hills").
- Topic: sumac. "Over 3,000 studies have looked at it." → "Over 3,000 studies" (number: big "3,000", label "studies"; "scientist examining red spice", "lab test tubes with spice", "sumac powder") | "have looked at it." (idea: "sumac berries on a branch", "dried sumac in a bowl", "sumac").

Return the topic and one item per line, in order, and nothing for the context lines. Return only JSON.

Context (earlier lines, for meaning only):
{context_block}

Lines:
{lines}

Answer with "topic" first, then the items; in each item write "means" and the beat before "parts".)KP";

// Shared by both forms of the topic block, with and without a known topic, so the answer has the
// same "topic" shape either way. Its braces are JSON for the model to imitate, not slots; they
// survive because this text enters the prompt as a slot's value. The field names "subject" and
// "searches" match those in the answer schema.
constexpr std::string_view TOPIC_REQUEST =
    R"KP("topic": {"subject": 2 to 6 words, "searches": three filmable stock searches on the topic, each 2 to 5 words (a thing or a person plus an action or a setting)})KP";

// Gives the words that keep accepts, each in double quotes and parted by commas: with a filter
// that refuses "b", the list a, b, c becomes "a", "c". An empty list, or one with nothing kept,
// gives an empty string.
std::string quoted_list(auto&& list, auto&& keep) {
    std::string out;
    for (std::string_view w : list) {
        if (!keep(w)) continue;
        // Testing the output rather than the position in the list means that a refused first word
        // leaves no leading comma.
        if (!out.empty()) out += ", ";
        out += '"';
        out += w;
        out += '"';
    }
    return out;
}

std::string row_list(std::span<const ScriptPhrase> lines, const std::map<std::uint64_t, std::string>* marked, char open,
                     char close) {
    std::string out;
    for (const ScriptPhrase& p : lines) {
        if (!out.empty()) out += '\n';
        out += open;
        out += std::to_string(p.index);
        out += close;
        out += ' ';
        // With no map the iterator is only a placeholder. The next line tests marked first, so the
        // placeholder is never compared or dereferenced, which would be undefined.
        const auto it = marked ? marked->find(p.index) : std::map<std::uint64_t, std::string>::const_iterator{};
        out += marked && it != marked->end() ? it->second : p.text;
    }
    return out;
}

}  // namespace

// Context lines are there for meaning only: they get round brackets and no marked text, while the
// lines to answer get square ones, the form the prompt names as the source of phraseIndex.
// Swapping the two would make the model answer for the wrong rows.
std::string build_keyword_prompt(std::span<const ScriptPhrase> lines, std::span<const ScriptPhrase> context,
                                 std::string_view orientation, const std::map<std::uint64_t, std::string>& marked,
                                 const std::optional<TopicForPrompt>& topic) {
    std::string topic_block;
    // Without a topic the model is asked to work one out from the lines; with one it is told to
    // keep it. Both forms still request the topic object, because the answer schema requires it in
    // either case.
    if (!topic) {
        topic_block = "The video's topic is not given: name it from the lines.\nReturn ";
        topic_block += TOPIC_REQUEST;
        topic_block += " \u2014 what the whole video is about.";
    } else {
        topic_block = "The video's topic: " + topic->subject;
        if (topic->theme && !topic->theme->empty()) topic_block += " \u2014 " + *topic->theme;
        topic_block += "\nReturn ";
        topic_block += TOPIC_REQUEST;
        topic_block += " \u2014 the subject is the topic above.";
    }
    // These two words are left out because the same sentence of the prompt gives them a milder
    // rule: they are allowed when the line is literally about one. Listing them here as well would
    // make the prompt contradict itself. The result is held in a named string because the slot
    // table below stores only views.
    const std::string banned =
        quoted_list(BANNED_WORDS, [](std::string_view w) { return w != "screen" && w != "video"; });
    const std::string cameras = quoted_list(parts::CAMERAS, [](std::string_view) { return true; });
    // An explicit note stands in for an empty context, so the heading in the prompt is not
    // followed by a gap and the model is told that the script starts here.
    const std::string context_block =
        context.empty() ? std::string("(none \u2014 these are the first lines)") : row_list(context, nullptr, '(', ')');
    const std::string line_block = row_list(lines, &marked, '[', ']');
    // Pairs each slot name with its text. The values are views into the strings above, which must
    // therefore outlive the copying loop; a temporary string put here would dangle. Names include
    // both braces, so none is a prefix of another and the order of the rows does not matter. The
    // style and correction slots are filled with nothing, which leaves one blank line after the
    // topic block. Any orientation other than exactly "portrait" gives the landscape frame.
    const std::pair<std::string_view, std::string_view> slots[] = {
        {"{frame}", orientation == "portrait" ? "vertical 9:16" : "landscape 16:9"},
        {"{topic_block}", topic_block},
        {"{style_block}", ""},
        {"{correction_block}", ""},
        {"{banned}", banned},
        {"{cameras}", cameras},
        {"{context_block}", context_block},
        {"{lines}", line_block},
    };
    std::string out;
    // Only a size hint to avoid repeated growth: the topic, banned and camera texts share the
    // extra 512 bytes, and the string still grows if they need more.
    out.reserve(KEYWORD_PROMPT.size() + line_block.size() + context_block.size() + 512);
    std::size_t at = 0;
    // Each round copies the plain text up to the next brace and then deals with that brace. at
    // moves forward in the template only, never over inserted text, so a script line that contains
    // "{lines}" is not expanded.
    while (at < KEYWORD_PROMPT.size()) {
        const std::size_t brace = KEYWORD_PROMPT.find('{', at);
        if (brace == std::string_view::npos) {
            out.append(KEYWORD_PROMPT.substr(at));
            break;
        }
        out.append(KEYWORD_PROMPT.substr(at, brace - at));
        at = brace;
        bool filled = false;
        for (const auto& [name, value] : slots) {
            if (KEYWORD_PROMPT.substr(at).starts_with(name)) {
                out.append(value);
                at += name.size();
                filled = true;
                break;
            }
        }
        // A brace that opens no known slot is copied as an ordinary character. Stepping past it is
        // what keeps the loop from finding the same brace forever. A slot misspelled in the
        // template would also end here and reach the model as literal text.
        if (!filled) {
            out += '{';
            ++at;
        }
    }
    return out;
}

}  // namespace kavro_run::keywords
