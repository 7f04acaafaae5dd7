/*
 * Checks how plan_voiceover_chunks cuts a script into pieces for speech, given the phrases as
 * UTF-16 spans and a limit in UTF-16 units. phrases_of turns a list of pieces into such spans, and
 * long_script generates a large script and passes it through phrases_of; the remaining tests set
 * the spans by hand. The planner takes its text from the script by these offsets, so hand-made
 * phrases must count units, not bytes. The cases cover where a cut falls, which context surrounds
 * a piece, and that the chunks take in the phrases in order without a gap.
 */
#include <gtest/gtest.h>
#include <kavro_core/text.h>
#include <kavro_run/js.h>
#include <kavro_voice/chunks.h>

#include <string>
#include <vector>

namespace {

using kavro_run::phrases::ScriptPhrase;
using kavro_voice::chunks::plan_voiceover_chunks;
using kavro_voice::chunks::VoiceoverChunk;

// The phrases of `script`, each piece found in order, with its UTF-16 span.
std::vector<ScriptPhrase> phrases_of(const std::string& script, const std::vector<std::string>& pieces) {
    std::vector<ScriptPhrase> out;
    std::size_t at = 0;
    for (const std::string& p : pieces) {
        // Searching on from the end of the last match gives repeated pieces successive places, so
        // the pieces must be listed in script order.
        const std::size_t found = script.find(p, at);
        EXPECT_NE(found, std::string::npos) << p;
        ScriptPhrase phrase;
        phrase.index = out.size();
        phrase.text = p;
        // find gives a byte offset while spans count UTF-16 units, so the text before the match is
        // measured anew: "café" is 5 bytes but 4 units.
        phrase.char_start = kavro_core::text::utf16_length(script.substr(0, found));
        phrase.char_end = phrase.char_start + kavro_core::text::utf16_length(p);
        out.push_back(phrase);
        at = found + p.size();
    }
    return out;
}

std::vector<std::size_t> ends_of(const std::vector<VoiceoverChunk>& chunks) {
    std::vector<std::size_t> out;
    for (const auto& c : chunks) out.push_back(c.end_phrase);
    return out;
}

TEST(ChunkPlanning, EmptyAndSingleChunk) {
    EXPECT_TRUE(plan_voiceover_chunks("some script", {}, 2400).empty());
    const std::string script = "One line. Two lines, and more.";
    const auto phrases = phrases_of(script, {"One line.", "Two lines,", "and more."});
    const auto chunks = plan_voiceover_chunks(script, phrases, 2400);
    ASSERT_EQ(chunks.size(), 1u);
    // end_phrase is 3, one past the last phrase, and char_end is 30: 9 + 1 + 10 + 1 + 9 units,
    // joining spaces included.
    EXPECT_EQ(chunks[0], (VoiceoverChunk{script, "", "", 0, 0, 3, 0, 30}));
}

TEST(ChunkPlanning, CutsAtTheNearestSentenceEndWithinFivePhrases) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::size_t limit;
        std::vector<std::size_t> ends;
    };
    // In the first case the phrases end at units 4, 10, 16 and 22. The fourth breaks the limit of
    // 16, so the planner looks back: "cccc," ends no sentence, "bbbb." does, and the cut falls
    // after phrase 2. The rest spans units 11 to 22 and fits. With the limit of 14, "h" breaks it
    // and the tested ends are 7 down to 3, so "a." at end 1 is out of reach.
    const std::vector<Case> cases = {
        {"full stop before a comma", {"aaaa", "bbbb.", "cccc,", "dddd."}, 16, {2, 4}},
        {"no sentence end: cut before the phrase that broke", {"aaaa", "bbbb,", "cccc", "dddd."}, 16, {3, 4}},
        {"a phrase longer than the limit stands alone", {"a.", "bbbbbbbbbbbbbbbbbbbbbbbb", "c."}, 10, {1, 2, 3}},
        {"question mark and closing curly quote", {"aa?\u201D", "bb", "cc"}, 7, {1, 3}},
        {"exclamation mark and parenthesis", {"aa!)", "bb", "cc"}, 7, {1, 3}},
        {"ellipsis and guillemet", {"aa\u2026\u00BB", "bb", "cc"}, 7, {1, 3}},
        {"Arabic full stop", {"aa\u06D4", "bb", "cc"}, 7, {1, 3}},
        {"space after the mark is no sentence end", {"aa. ", "bb", "cc"}, 8, {2, 3}},
        {"other character after the mark", {"aa.x", "bb", "cc"}, 8, {2, 3}},
        {"only five candidates are tested", {"a.", "b", "c", "d", "e", "f", "g", "h"}, 14, {7, 8}},
        {"the fifth candidate is tested", {"a.", "b", "c", "d", "e", "f", "g"}, 10, {1, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script;
        // The joining space belongs to no phrase but counts towards the limit when it lies inside
        // a chunk.
        for (const std::string& p : c.pieces) script += (script.empty() ? "" : " ") + p;
        const auto chunks = plan_voiceover_chunks(script, phrases_of(script, c.pieces), c.limit);
        EXPECT_EQ(ends_of(chunks), c.ends);
    }
}

TEST(ChunkPlanning, ContextWindowsAroundAPiece) {
    // Filler of nine-letter words and spaces, ending in a run of x so that it ends on no space.
    auto script_with = [](std::size_t before) {
        std::string s;
        while (s.size() + 10 < before) s += "abcdefghi ";
        // The loop stops with 1 to 10 units left to fill, so the length is exact: for 600 it
        // leaves 590 units of words and adds ten x.
        s.append(before - s.size(), 'x');
        return s;
    };
    // Piece at 601: the window starts at 0 and is kept whole.
    {
        std::string script = script_with(600) + " PIECE. after";
        const auto phrases = phrases_of(script, {script.substr(0, 600), "PIECE.", "after"});
        // The limit equals the length of "PIECE.", so nothing can join it, and the 600-unit phrase
        // before it stands alone although it is over the limit.
        const auto chunks = plan_voiceover_chunks(script, phrases, 6);
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[1].char_start, 601u);
        // Units 0 to 599: the space at 600, which separates the context from the piece, is not
        // part of it.
        EXPECT_EQ(chunks[1].previous_text, script.substr(0, 600));
        EXPECT_EQ(chunks[1].next_text, "after");
        EXPECT_EQ(chunks[1].text, "PIECE.");
    }
    // Piece at 602: the window starts at 1, so its first (cut) word goes up to and including the first space.
    {
        std::string script = "Z" + script_with(600) + " PIECE.";
        const auto phrases = phrases_of(script, {script.substr(0, 601), "PIECE."});
        const auto chunks = plan_voiceover_chunks(script, phrases, 6);
        ASSERT_EQ(chunks.size(), 2u);
        EXPECT_EQ(chunks[1].char_start, 602u);
        // "Zabcdefghi " takes units 0 to 10, so the kept context starts at 11 and runs 590 units,
        // up to the space at 601.
        EXPECT_EQ(chunks[1].previous_text, script.substr(11, 590));
        // This window reaches the script's end, so its last word is whole and stays.
        EXPECT_EQ(chunks[0].next_text, "PIECE.");
    }
    // A next window stopping before the script's end loses its last, possibly cut word.
    {
        std::string script = "HEAD. " + script_with(700);
        const auto phrases = phrases_of(script, {"HEAD.", script.substr(6)});
        const auto chunks = plan_voiceover_chunks(script, phrases, 5);
        ASSERT_EQ(chunks.size(), 2u);
        // The filler's words take ten units each with their space, so these 600 units are exactly
        // 60 words; the last space is the final unit and the expected text is 599 units long.
        const std::string window = script.substr(6, 600);
        EXPECT_EQ(chunks[0].next_text, window.substr(0, window.rfind(' ')));
    }
}

TEST(ChunkPlanning, ClampsOffsetsAndReplacesCutSurrogates) {
    const std::string script = "ab \U0001F600 cd";  // the emoji is units 3 and 4
    std::vector<ScriptPhrase> phrases(2);
    phrases[0].text = "ab \U0001F600";
    phrases[0].char_start = 0;
    phrases[0].char_end = 4;  // ends inside the emoji
    phrases[1].text = "beyond";
    phrases[1].char_start = 40;
    phrases[1].char_end = 90;
    const auto chunks = plan_voiceover_chunks(script, phrases, 5);
    ASSERT_EQ(chunks.size(), 2u);
    // Unit 3 is the first half of the emoji's surrogate pair. Alone it has no UTF-8 form, so
    // U+FFFD takes its place.
    EXPECT_EQ(chunks[0].text, "ab \uFFFD");
    // The following context comes from the script, not from the next phrase, whose offset 40 lies
    // beyond the script's 8 units. The emoji's second half leaves no mark in it.
    EXPECT_EQ(chunks[0].next_text, "cd");
    // The phrase's own text "beyond" is not used: a span past the end yields empty text, while
    // char_start keeps the value given.
    EXPECT_EQ(chunks[1].text, "");
    EXPECT_EQ(chunks[1].char_start, 40u);
    EXPECT_EQ(chunks[1].next_text, "");
}

// A script of `words` words in sentences of 3 to 20 words, cut into clauses at its commas.
std::pair<std::string, std::vector<ScriptPhrase>> long_script(std::size_t words) {
    const std::vector<std::string> vocabulary = {"the", "river", "café", "runs",  "quickly", "under", "bridges",
                                                 "of",  "stone", "and",  "light", "🌊",       "every", "morning"};
    std::string script;
    std::vector<std::string> pieces;
    std::string clause;
    std::size_t in_sentence = 0, sentence_len = 3;
    for (std::size_t i = 0; i < words; ++i) {
        if (!clause.empty()) clause += ' ';
        // A fixed formula instead of random numbers gives the same script on each run; the first
        // sentence is "the of the.".
        clause += vocabulary[(i * 7 + i / 3) % vocabulary.size()];
        ++in_sentence;
        // The last word closes its sentence even when sentence_len is not reached, so no clause is
        // left out of pieces.
        const bool end = in_sentence == sentence_len || i + 1 == words;
        if (end || in_sentence % 6 == 0) {
            clause += end ? (i % 3 == 0 ? "?" : ".") : ",";
            pieces.push_back(clause);
            if (!script.empty()) script += ' ';
            script += clause;
            clause.clear();
        }
        if (end) {
            in_sentence = 0;
            // Gives 3 to 20 words. At six words a clause, the longest sentence makes four clauses
            // (6 + 6 + 6 + 2), which the cut check in the long-script test relies on.
            sentence_len = 3 + (i * 13) % 18;
        }
    }
    return {script, phrases_of(script, pieces)};
}

TEST(ChunkPlanning, LongScriptStaysWithinTheLimitAndCoversEveryPhrase) {
    const auto [script, phrases] = long_script(2000);
    const std::u16string units = kavro_core::text::utf16(script);
    const auto chunks = plan_voiceover_chunks(script, phrases, 2400);
    ASSERT_GT(chunks.size(), 1u);
    std::size_t next = 0;
    for (const VoiceoverChunk& c : chunks) {
        SCOPED_TRACE(c.index);
        // Starting where the previous chunk ended rules out both gaps and overlaps; the check
        // after the loop adds that the last phrase is reached.
        EXPECT_EQ(c.first_phrase, next);
        EXPECT_GT(c.end_phrase, c.first_phrase);
        next = c.end_phrase;
        // This can hold for each chunk because no single clause comes near 2400 units; a longer
        // phrase would stand alone above the limit.
        EXPECT_LE(c.char_end - c.char_start, 2400u);
        EXPECT_EQ(c.text,
                  kavro_run::js::utf8_of(std::u16string_view(units).substr(c.char_start, c.char_end - c.char_start)));
        EXPECT_LE(kavro_core::text::utf16_length(c.previous_text), 600u);
        EXPECT_LE(kavro_core::text::utf16_length(c.next_text), 600u);
        if (c.end_phrase < phrases.size()) {
            // Sentences here are at most four clauses long, so every cut lands on a sentence end.
            const std::string& last = phrases[c.end_phrase - 1].text;
            EXPECT_TRUE(last.back() == '.' || last.back() == '?') << last;
            // The phrase that broke the limit lies at most five phrases on.
            const std::size_t far = std::min(c.end_phrase + 4, phrases.size() - 1);
            EXPECT_GT(phrases[far].char_end - c.char_start, 2400u);
        }
        EXPECT_EQ(c.index > 0, !c.previous_text.empty());
        EXPECT_EQ(c.end_phrase < phrases.size(), !c.next_text.empty());
    }
    EXPECT_EQ(next, phrases.size());
}

}  // namespace

namespace {

TEST(ChunkPlanning, MegabyteScriptsAndPunctuationOnly) {
    // One megabyte in one phrase stays one piece; the same text in clauses is cut within the limit.
    std::string big;
    while (big.size() < (1u << 20)) big += "word, ";
    big.pop_back();
    std::vector<ScriptPhrase> whole(1);
    whole[0].text = big;
    // The text is ASCII, so its byte count is also its UTF-16 length.
    whole[0].char_end = big.size();
    const auto one = plan_voiceover_chunks(big, whole, 2400);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text.size(), big.size());

    std::vector<ScriptPhrase> clauses;
    for (std::size_t at = 0; at < big.size(); at += 6) {
        ScriptPhrase p;
        p.text = "word,";
        p.char_start = at;
        // The span leaves out the space after the comma, and the last one ends exactly at
        // big.size() because the final space was removed. With 6n - 1 units for n clauses, 400
        // clauses (2399 units) fit in a chunk.
        p.char_end = at + 5;
        clauses.push_back(p);
    }
    const auto many = plan_voiceover_chunks(big, clauses, 2400);
    ASSERT_FALSE(many.empty());
    EXPECT_EQ(many.back().end_phrase, clauses.size());
    // ASSERT stops at the first oversized chunk instead of reporting hundreds of them.
    for (const auto& c : many) ASSERT_LE(c.char_end - c.char_start, 2400u);

    const std::string marks = "... ?! -- \u2026";
    // The spans are 0-3, 4-6, 7-9 and 10-11. Joining any two neighbours takes at least 4 units,
    // over the limit of 3, so each mark group stands alone even without a word in it.
    const auto punctuation = plan_voiceover_chunks(marks, phrases_of(marks, {"...", "?!", "--", "\u2026"}), 3);
    EXPECT_EQ(ends_of(punctuation), (std::vector<std::size_t>{1, 2, 3, 4}));
}

}  // namespace
