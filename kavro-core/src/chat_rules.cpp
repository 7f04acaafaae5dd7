// The rules an event of a saved chat must meet, kind by kind.
#include "kavro_core/chats.h"

#include "detail/chat_run_kinds.h"
#include "detail/chat_terms.h"

#include "kavro_core/pattern.h"
#include "kavro_core/weburl.h"

#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_set>

namespace kavro_core::chats {

namespace {

using namespace terms;

// Accepts one of seven short names or a "claude-" name, each with an optional "[1m]" at the end.
// After the first run of letters and digits come at most eight more, each led by a single dot or
// dash, so "opus[1m]" and "claude-sonnet-4.5" match and "claude--x" does not. \z matches at the
// very end of the input, so a trailing newline fails.
const Pattern& agent_model() {
    static const Pattern p(
        "^(?:(?:default|haiku|sonnet|opus|fable|opusplan|best)|claude-[a-z0-9]+(?:[.-][a-z0-9]+){0,8})(?:\\[1m\\])?"
        "\\z");
    return p;
}
// Narrower than agent_model: neither the short names nor the "[1m]" ending match here, so "opus"
// fails.
const Pattern& anthropic_model() {
    static const Pattern p("^claude-[a-z0-9]+(?:[.-][a-z0-9]+){0,8}\\z");
    return p;
}
const Pattern& openai_model() {
    static const Pattern p("^[a-z0-9][a-z0-9._-]{0,63}\\z");
    return p;
}
// The empty alternative lets a codex-cli event carry an empty model. model_ok gives openai-api the
// same freedom with a separate empty() test, since openai_model needs at least one character.
const Pattern& codex_model() {
    static const Pattern p("^(?:|[a-z0-9][a-z0-9._-]{0,63})\\z");
    return p;
}
const Pattern& gemini_model() {
    static const Pattern p("^gemini-[a-z0-9][a-z0-9.-]{0,60}\\z");
    return p;
}
const Pattern& own_style() {
    static const Pattern p("^own:[0-9a-f]{12}\\z");
    return p;
}

// Holds the accepted "says" keys, one per line of the included text. The set is built on the first
// call and stores views into the string literal rather than copies; the literal lives as long as
// the program, so the views stay valid. A line listed twice ends up as one entry.
const std::unordered_set<std::string_view>& says() {
    static const std::string_view all =
#include "chat_says.inc"
        ;
    static const std::unordered_set<std::string_view> set = [] {
        std::unordered_set<std::string_view> s;
        s.reserve(6000);
        std::size_t at = 0;
        // Splits on newlines. For "a\n\nb" the start moves 0, 2, 3: "a" is inserted, the empty
        // line at 2 is skipped because end equals at, and "b" ends at the text's size of 4. That
        // moves the start to 5, past the size, and stops the loop, so a last line without a
        // newline still counts.
        while (at <= all.size()) {
            auto end = all.find('\n', at);
            if (end == std::string_view::npos) end = all.size();
            if (end > at) s.insert(all.substr(at, end - at));
            at = end + 1;
        }
        return s;
    }();
    return set;
}

// ---- The conversation kinds -------------------------------------------------------------------

bool user_ok(const Object& o) {
    return must(o, "text", text_of(60000)) &&
           maybe(o, "file", object_with([](const Object& f) {
                     return must(f, "name", text_of(300)) && must(f, "words", finite);
                 })) &&
           maybe(o, "script", text_of(60000)) &&
           maybe(o, "topic", object_with([](const Object& t) {
                     return must(t, "title", text_of(200)) && maybe(t, "theme", text_of(400));
                 })) &&
           maybe(o, "song", object_with([](const Object& s) {
                     // The song's kind decides which fields are needed: "file" wants a name and an
                     // asset, "youtube" wants an id. A missing kind, one that is not a string, or
                     // any other value fails the whole event.
                     const auto* kind = get(s, "kind");
                     if (!kind || !kind->is_string()) return false;
                     if (kind->get_string() == "file")
                         return must(s, "name", text_of(300)) && must(s, "asset", [](const Value& a) {
                                    return a.is_string() && deep::matches(deep::Named::SongAsset, a.get_string());
                                });
                     if (kind->get_string() == "youtube")
                         return must(s, "id", [](const Value& a) {
                             return a.is_string() && deep::matches(deep::Named::YoutubeId, a.get_string());
                         });
                     return false;
                 }));
}

// Checks one entry of an ai-text event's "says" list, which is either a key with parameters or
// plain text.
bool say_ok(const Value& v) {
    if (!v.is_object()) return false;
    const auto& o = v.get_object();
    const auto* key = get(o, "key");
    // A string key settles the outcome: it must be known to says_key, and an unknown key fails
    // even when the entry also has a text. Without a string key the entry needs a text.
    if (key && key->is_string()) {
        if (!says_key(key->get_string())) return false;
        return maybe(o, "params", object_with([](const Object& p) {
                         // Parameter names are free, but a value has to be a string or a number;
                         // null, booleans, lists and nested objects fail. An empty object passes.
                         for (const auto& kv : p)
                             if (!kv.value().is_string() && !kv.value().is_number()) return false;
                         return true;
                     }));
    }
    return must(o, "text", text_of(60000));
}

bool ai_text_ok(const Object& o) {
    static const auto action = words({"export", "new-chat", "continue", "try-again", "send-song", "as-script",
                                      "open-editor", "voice-again", "open-settings"});
    return must(o, "text", text_of(60000)) &&
           maybe(o, "actions",
                 [](const Value& v) {
                     if (!v.is_array()) return false;
                     // An empty list passes, and one unknown action rejects the event.
                     for (const auto& e : v.get_array())
                         if (!action(e)) return false;
                     return true;
                 }) &&
           maybe(o, "says", [](const Value& v) { return array_max(v, 40, say_ok); });
}

bool questions_ok(const Object& o) {
    return maybe(o, "answers",
                 [](const Value& v) {
                     // The answers may be null, so null is let through before the object check.
                     // object_with returns a checker, which is called on v right away.
                     return v.is_null() || object_with([](const Object& a) {
                                return must(a, "format", text_of(100)) && must(a, "visuals", text_of(100)) &&
                                       must(a, "transition", text_of(100)) && maybe(a, "hook", words({"off", "on"})) &&
                                       maybe(a, "style", style_form) && maybe(a, "speed", words({"fast", "best"}));
                            })(v);
                 }) &&
           maybe(o, "style", object_with([](const Object& s) {
                     // Here the style is an object that also records who chose it, while the style
                     // inside "answers" is the bare id. Both ids go through style_form, so a new
                     // built-in style needs adding in one place.
                     return must(s, "id", style_form) && must(s, "by", words({"ai", "settings", "words"})) &&
                            maybe(s, "topic", text_of(120));
                 }));
}

bool trailer_ok(const Object& o) {
    return must(o, "seconds",
                [](const Value& v) {
                    // as_number may give nothing, so n is tested before it is read. The floor
                    // comparison demands a whole number: 1, 12.0 and 30 pass, while 0, 12.5 and 31
                    // fail.
                    const auto n = json::as_number(v);
                    return n && *n >= 1 && *n <= 30 && std::floor(*n) == *n;
                }) &&
           must(o, "music", deep::trailer_music) && must(o, "decided", is_bool);
}

// A hook carries either cards or a title, never both and never neither. With cards present a title
// is refused at once; without cards the title becomes required.
bool hook_ok(const Object& o) {
    const bool has_cards = get(o, "cards") != nullptr;
    if (has_cards && get(o, "title")) return false;
    // The line may not be empty. text_max runs first, so get_string is reached when v has already
    // passed as text.
    return must(o, "line", [](const Value& v) { return text_max(v, 300) && !v.get_string().empty(); }) &&
           (has_cards ? must(o, "cards", [](const Value& v) { return array_max(v, 3, text_of(120)); })
                      : must(o, "title", text_of(200))) &&
           must(o, "formula", words({"question", "bold-claim", "micro-story", "visual-shock", "curiosity-gap"})) &&
           must(o, "why", text_of(300));
}

// Each field is optional, so an event with just its type passes. A decision that is present may
// also be null.
bool voice_ok(const Object& o) {
    return maybe(o, "decision",
                 [](const Value& v) {
                     return v.is_null() || one_of(v, {"denied", "reused", "uploaded", "allowed"});
                 }) &&
           maybe(o, "voice", text_of(300)) && maybe(o, "characters", finite);
}

bool error_ok(const Object& o) {
    return must(o, "message", text_of(4000)) && maybe(o, "step", words({"voiceover"})) &&
           maybe(o, "service", words({"ai33pro", "elevenlabs"})) && maybe(o, "stopped", is_bool);
}

// The registered domains of the services a reply may cite.
const auto source_domain = words({"nasa.gov", "pexels.com", "pixabay.com", "youtube.com", "archive.org", "unsplash.com",
                                  "dvidshub.net", "openverse.org", "dailymotion.com"});

// Checks a model name against the rule of its provider. The two claude patterns put no bound on
// the length of a piece, so units() caps the whole name at 64. The other patterns bound
// themselves: openai_model allows 1 + 63 = 64 characters, gemini_model 7 + 1 + 60 = 68. With
// NO_PROVIDER the model must be empty.
bool model_ok(std::string_view provider, const Value& v) {
    if (!v.is_string()) return false;
    const std::string_view m = v.get_string();
    if (provider == "anthropic-api") return units(m) <= 64 && matches_pattern(anthropic_model(), m);
    if (provider == "claude-cli") return units(m) <= 64 && matches_pattern(agent_model(), m);
    if (provider == "openai-api") return m.empty() || matches_pattern(openai_model(), m);
    if (provider == "codex-cli") return matches_pattern(codex_model(), m);
    if (provider == "gemini-api") return matches_pattern(gemini_model(), m);
    if (provider == NO_PROVIDER) return m.empty();
    // agent_ok lets through just the providers handled above. A provider added to its list but not
    // here would have every model refused.
    return false;
}

bool agent_ok(const Object& o) {
    // An event without a provider is read as claude-cli, so its model is held to agent_model.
    std::string_view provider = "claude-cli";
    if (const auto* p = get(o, "provider")) {
        // This check comes before get_string, so a provider that is not one of the listed strings
        // is refused before it is read as text.
        if (!one_of(*p, {"anthropic-api", "claude-cli", "gemini-api", "openai-api", "codex-cli", NO_PROVIDER}))
            return false;
        provider = p->get_string();
    }
    // The lambda holds a copy of the view, not of the characters; they belong to the event object,
    // which outlives this call.
    return must(o, "model", [provider](const Value& v) { return model_ok(provider, v); }) &&
           must(o, "turn", text_of(64)) && must(o, "startedAt", text_of(40)) && maybe(o, "endedAt", text_of(40)) &&
           must(o, "state", words({"done", "error", "working", "stopped"})) &&
           maybe(o, "stopReason", words({"closed", "owner", "limit"})) && maybe(o, "error", text_of(4000)) &&
           maybe(o, "errorCode", words({"limit", "failed", "old-cli", "not-setup"})) &&
           must(o, "text", text_of(20000)) &&
           must(o, "tools",
                [](const Value& v) {
                    return array_max(v, 60, object_with([](const Object& t) {
                                         return must(t, "name", text_of(60)) && must(t, "summary", text_of(300)) &&
                                                must(t, "ok", is_bool);
                                     }));
                }) &&
           maybe(o, "pictures",
                 [](const Value& v) {
                     return array_max(
                         v, 20, object_with([](const Object& p) {
                             return must(p, "cut", finite) && must(p, "line", finite) && maybe(p, "score", finite) &&
                                    maybe(p, "tier", words({"strong", "usable", "reject"})) &&
                                    must(p, "before", [](const Value& b) { return b.is_null() || deep::picture(b); }) &&
                                    must(p, "after", deep::picture);
                         }));
                 }) &&
           maybe(o, "sources",
                 [](const Value& v) {
                     return array_max(v, 40, object_with([](const Object& s) {
                                          return must(s, "ref", text_of(8)) && must(s, "title", text_of(400)) &&
                                                 must(s, "domain", source_domain) &&
                                                 must(s, "url", [](const Value& u) { return https_max(u, 4096); });
                                      }));
                 }) &&
           maybe(o, "edits", finite) && maybe(o, "undone", is_bool);
}

// The closing states differ from an agent event's: a review that went wrong is "failed", an
// agent's is "error". The two word lists are not interchangeable.
bool review_ok(const Object& o) {
    return must(o, "startedAt", text_of(40)) && maybe(o, "endedAt", text_of(40)) &&
           must(o, "state", words({"done", "failed", "working", "stopped"})) && must(o, "by", words({"ai", "owner"})) &&
           maybe(o, "error", text_of(4000)) && maybe(o, "changed", finite) &&
           deep::opt(o, "review", deep::review_facts);
}

}  // namespace

// Exact, case-sensitive lookup in the set built by says(); the first call pays for building it.
bool says_key(std::string_view key) { return says().contains(key); }

// Accepts a built-in style name or "own:" followed by exactly 12 lowercase hex digits, such as
// "own:0123456789ab". An uppercase digit or an eleventh-digit ending fails. The string test comes
// first because get_string is called on v below.
bool style_form(const Value& v) {
    if (!v.is_string()) return false;
    static const auto builtin = words({"map", "tech", "kids", "reel", "money", "horror", "nature", "archival",
                                       "cinematic", "explainer", "truecrime", "motivation"});
    return builtin(v) || matches_pattern(own_style(), v.get_string());
}

// The entry point: reads "type" and hands the whole object to the rule of that kind. A value that
// is not an object, a type that is missing or not a string, and an unknown type are all refused,
// so a new kind of event is rejected until it has a branch here. The kind rules look fields up by
// name, so an extra top-level field does not make an event fail.
bool event_ok(const Value& v) {
    if (!v.is_object()) return false;
    const auto& o = v.get_object();
    const auto* tag = get(o, "type");
    if (!tag || !tag->is_string()) return false;
    const std::string_view type = tag->get_string();
    if (type == "user") return user_ok(o);
    if (type == "ai-text") return ai_text_ok(o);
    if (type == "questions") return questions_ok(o);
    if (type == "trailer") return trailer_ok(o);
    if (type == "hook") return hook_ok(o);
    if (type == "voice") return voice_ok(o);
    if (type == "error") return error_ok(o);
    if (type == "agent") return agent_ok(o);
    if (type == "review") return review_ok(o);
    // This kind and those below have their rules in the kinds namespace; the ones above are in the
    // unnamed namespace of this file.
    if (type == "run") return kinds::run_ok(o);
    if (type == "video") return kinds::video_ok(o);
    if (type == "lyric-settings") return kinds::lyric_settings_ok(o);
    if (type == "lyric-lines") return kinds::lyric_lines_ok(o);
    if (type == "lyric-run") return kinds::lyric_run_ok(o);
    if (type == "lyric-video") return kinds::lyric_video_ok(o);
    return false;
}

// ---- Payload checks ---------------------------------------------------------------------------

bool text(const Value& v) { return text_max(v, 300); }

}  // namespace kavro_core::chats
