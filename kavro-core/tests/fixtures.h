// Test and benchmark fixtures: files under tests/data and a generated large project.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "kavro_test/paths.h"

namespace kavro_core::fixtures {

/// Reads a file of tests/data as text; empty when it cannot be read.
inline std::string data_file(const std::string& name) {
    // Binary mode keeps the bytes as stored, with no newline translation.
    std::ifstream in(std::string(kavro_test::paths::CORE_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    // If the file did not open, this inserts nothing and only sets the failbit of s, so the caller
    // gets the same empty text as for an empty file.
    s << in.rdbuf();
    return s.str();
}

/// Sizes of a generated project.
struct LargeSizes {
    int cuts = 5000;
    int overlays = 2000;
    int music = 500;
    int words = 10000;
    /// How long each main-track cut is; every other time of the project (layers, music, effects, markers) is
    /// scaled with it.
    double cut_seconds = 2.0;
};

/// The text of a large, valid project: `cuts` main-track cuts of `cut_seconds` (every tenth with a transition, every
/// seventh a gap), `overlays` layers on ten lanes, `music` clips on four lanes, `words` timed words in
/// phrases of ten, plus effects and markers, each timed in proportion to the cuts. Deterministic.
inline std::string large_project_text(const LargeSizes& n = {}) {
    std::string s;
    // The bytes per entry are rough estimates: a low one costs a reallocation, not a wrong text.
    // The defaults reserve 3,954,096 bytes. Counts must not be negative, as the casts would wrap
    // them.
    s.reserve(static_cast<std::size_t>(n.cuts) * 420 + static_cast<std::size_t>(n.overlays) * 520 +
              static_cast<std::size_t>(n.music) * 420 + static_cast<std::size_t>(n.words) * 60 + 4096);
    // The inserter appends through the string itself and holds no position, so format_to and +=
    // can be mixed freely, even after s reallocates. Text for format_to doubles its literal
    // braces; text for += does not.
    auto out = std::back_inserter(s);
    const double cut = n.cut_seconds;
    // It is 1 for the default cuts; with cuts of 1 s it is 0.5, and a layer of 1.5 s lasts 0.75 s.
    const double k = cut / 2.0;  // what scales the times written for cuts of 2 s
    const double duration = n.cuts * cut;
    s += R"({"schemaVersion":5,"requires":["speedCurves"],"id":"large-1","name":"Large project",)";
    s += R"("createdAt":"2026-01-02T03:04:05.678Z","updatedAt":"2026-01-02T03:04:05.678Z","script":"A long script.",)";
    s += R"("options":{"orientation":"landscape","quality":"1080p","mix":"mix","voice":{"voiceId":"v1","modelId":)"
         R"("eleven_multilingual_v2"},"cutLengthMode":"free","frameRate":30,"cutLength":{"min":1,"max":4}},)";
    s += R"("phrases":[)";
    // Rounds the number of phrases up: 25 words give three, the last with wordStart 20 and wordEnd
    // 25, which is exclusive and capped at the word count.
    for (int p = 0; p * 10 < n.words; ++p) {
        if (p) s += ',';
        fmt::format_to(out,
                       R"({{"index":{},"text":"Phrase {}","wordStart":{},"wordEnd":{},"charStart":0,"charEnd":9}})", p,
                       p, p * 10, std::min(n.words, p * 10 + 10));
    }
    s += R"(],"keywords":[{"phraseIndex":0,"keyword":"sea","query":"sea","fallbackQuery":"water"}],"words":[)";
    // The words share the whole duration evenly, 1 s each by default, and each is spoken for 0.9
    // of its share. The max avoids dividing by zero when there are no words.
    const double word_len = duration / std::max(1, n.words);
    for (int w = 0; w < n.words; ++w) {
        if (w) s += ',';
        fmt::format_to(out, R"({{"text":"word{}","start":{},"end":{}{}}})", w, w * word_len,
                       w * word_len + word_len * 0.9, w % 97 == 5 ? R"(,"cut":true)" : "");
    }
    s += R"(],"candidatesByPhrase":[],"seed":42,"items":[)";
    for (int i = 0; i < n.cuts; ++i) {
        if (i) s += ',';
        const double t = i * cut;
        // Cuts 3, 10, 17 and so on are gaps. The continue skips the optional fields below, so cut
        // 31, whose turn it is for a transition, has none because it is also a gap.
        if (i % 7 == 3) {
            // Five cuts share a phrase, so two words per cut are enough for every index to name a
            // written phrase: by default cut 4999 names phrase 999, the last.
            fmt::format_to(out,
                           R"({{"index":{},"start":{},"end":{},"phraseIndex":{},"visual":null,"videoOffset":0,)"
                           R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"","gap":true}})",
                           i, t, t + cut, i / 5);
            continue;
        }
        const bool video = i % 2 == 0;
        // The object stays open after the keyword, so that the optional fields can follow; the
        // brace is added once they are done.
        fmt::format_to(out,
                       R"({{"index":{},"start":{},"end":{},"phraseIndex":{},"visual":{{"id":"vis-{}","kind":"{}",)"
                       R"("source":"local","localPath":"media/clip-{}.mp4","width":1920,"height":1080,)"
                       R"("durationSeconds":30,"pexelsId":0,"sourceUrl":"","thumbnailUrl":""}},"videoOffset":{},)"
                       R"("motion":{{"zoomFrom":1,"zoomTo":1.1,"panX":0,"panY":0,"centred":true,"ease":"linear"}},)"
                       R"("keyword":"sea")",
                       i, t, t + cut, i / 5, i, video ? "video" : "image", i % 50, (i % 10) * 0.5);
        // A quarter of the cut's length. The first one is on cut 1, so the opening cut never has a
        // transition.
        if (i % 10 == 1) fmt::format_to(out, R"(,"transitionIn":{{"type":"dissolve","duration":{}}})", 0.5 * k);
        if (i % 13 == 0) s += R"(,"speed":1.5)";
        if (i % 29 == 0) s += R"(,"sound":{"volumeDb":-6})";
        s += '}';
    }
    fmt::format_to(out, R"(],"duration":{},"overlays":[)", duration);
    for (int o = 0; o < n.overlays; ++o) {
        if (o) s += ',';
        const int lane = o % 10;
        // The integer division gives ten layers in a row, one per lane, the same start. By default
        // the next ten come 50 s later. The max covers fewer than ten layers.
        const double start = (o / 10) * (duration / std::max(1, n.overlays / 10));
        fmt::format_to(out,
                       R"({{"id":"ov-{}","lane":{},"start":{},"end":{},"visual":{{"id":"ovis-{}","kind":"image",)"
                       R"("pexelsId":0,"sourceUrl":"https://example.com/{}.jpg","thumbnailUrl":"https://example.com/)"
                       R"({}-t.jpg","graphic":{{"kind":"text","text":"Title {}"}}}},"videoOffset":0,)"
                       R"("transform":{{"x":0.5,"y":0.5,"scale":1}},"opacity":0.9{}}})",
                       o, lane, start, start + 1.5 * k, o, o, o, o, o % 4 == 0 ? R"(,"group":"g1")" : "");
    }
    s += R"(],"music":[)";
    for (int m = 0; m < n.music; ++m) {
        if (m) s += ',';
        // Unlike the layers, music is not spread over the duration: a clip starts every 10 × k
        // seconds and lasts 8 × k, so the default 500 end at 4998 s of 10,000.
        const double start = m * 10.0 * k;
        fmt::format_to(out,
                       R"({{"id":"mu-{}","lane":{},"start":{},"end":{},"offset":0,"track":{{"source":"file",)"
                       R"("url":"media/music-{:012x}.mp3","title":"Song {}","author":"Me","page":null,)"
                       R"("license":null,"duration":120}},"volumeDb":-3,"fadeIn":{},"fadeOut":{},"duck":true,)"
                       R"("beats":[{},{},{},{}],"volumeKeys":[{{"t":0,"db":-3}},{{"t":{},"db":-9}}],"pan":0}})",
                       m, m % 4, start, start + 8 * k, m, m, 0.5 * k, 1 * k, 0.5 * k, 1.0 * k, 1.5 * k, 2.0 * k, 4 * k);
    }
    s += R"(],"effects":[)";
    for (int e = 0; e < 40; ++e) {
        if (e) s += ',';
        fmt::format_to(out, R"({{"id":"fx-{}","lane":{},"start":{},"end":{},"effect":"blur","intensity":0.5}})", e,
                       e % 3, e * 20.0 * k, (e * 20.0 + 5) * k);
    }
    s += R"(],"markers":[)";
    // The number of markers is fixed and the last is at 7450 × k, which lies within the project
    // from 3725 cuts on, whatever their length.
    for (int mark = 0; mark < 150; ++mark) {
        if (mark) s += ',';
        fmt::format_to(out, R"({{"id":"mk-{}","time":{},"name":"Marker {}","color":"blue"}})", mark, mark * 50.0 * k,
                       mark);
    }
    s += R"(],"captions":{"tracks":[]},"lineParts":[]})";
    return s;
}

}  // namespace kavro_core::fixtures
