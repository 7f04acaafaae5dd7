// The rules an event of a saved chat must meet, and the checks inside its free payloads.
#include "kavro_core/chats.h"

#include "kavro_core/pattern.h"
#include "kavro_core/weburl.h"

#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_set>

namespace kavro_core::chats {

namespace {

using json::Object;
using json::Value;
using pattern::Pattern;

// `\z` anchors at the very end, so a text with a trailing line break never matches.
bool matches_pattern(const Pattern& p, std::string_view s) { return p.find(s).has_value(); }

const Pattern& agent_model() {
    static const Pattern p(
        "^(?:(?:default|haiku|sonnet|opus|fable|opusplan|best)|claude-[a-z0-9]+(?:[.-][a-z0-9]+){0,8})(?:\\[1m\\])?"
        "\\z");
    return p;
}
const Pattern& anthropic_model() {
    static const Pattern p("^claude-[a-z0-9]+(?:[.-][a-z0-9]+){0,8}\\z");
    return p;
}
const Pattern& openai_model() {
    static const Pattern p("^[a-z0-9][a-z0-9._-]{0,63}\\z");
    return p;
}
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

const std::unordered_set<std::string_view>& says() {
    static const std::string_view all =
#include "chat_says.inc"
        ;
    static const std::unordered_set<std::string_view> set = [] {
        std::unordered_set<std::string_view> s;
        s.reserve(6000);
        std::size_t at = 0;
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

// ---- The terms of the rules -------------------------------------------------------------------

const Value* get(const Object& o, std::string_view key) { return o.if_contains(key); }

bool text_max(const Value& v, std::size_t max) { return v.is_string() && units(v.get_string()) <= max; }
bool https_max(const Value& v, std::size_t max) {
    return text_max(v, max) && v.get_string().size() >= 8 &&
           std::string_view(v.get_string()).substr(0, 8) == "https://";
}
bool finite(const Value& v) { return num(v); }
bool one_of(const Value& v, std::initializer_list<std::string_view> words) {
    if (!v.is_string()) return false;
    const std::string_view s = v.get_string();
    for (const auto w : words)
        if (s == w) return true;
    return false;
}
template <class Check>
bool array_max(const Value& v, std::size_t max, Check check) {
    if (!v.is_array() || v.get_array().size() > max) return false;
    for (const auto& e : v.get_array())
        if (!check(e)) return false;
    return true;
}

// Required and optional keys: `req` fails on an absent key, `maybe` passes it.
template <class Check>
bool req(const Object& o, std::string_view key, Check check) {
    const auto* v = get(o, key);
    return v && check(*v);
}
template <class Check>
bool maybe(const Object& o, std::string_view key, Check check) {
    const auto* v = get(o, key);
    return !v || check(*v);
}

auto text_of(std::size_t max) {
    return [max](const Value& v) { return text_max(v, max); };
}
auto words(std::initializer_list<std::string_view> w) {
    std::vector<std::string_view> list(w);
    return [list](const Value& v) {
        if (!v.is_string()) return false;
        const std::string_view s = v.get_string();
        for (const auto x : list)
            if (s == x) return true;
        return false;
    };
}
auto is_bool = [](const Value& v) { return v.is_bool(); };

template <class Check>
auto object_with(Check check) {
    return [check](const Value& v) { return v.is_object() && check(v.get_object()); };
}

// ---- The conversation kinds -------------------------------------------------------------------

bool user_ok(const Object& o) {
    return req(o, "text", text_of(60000)) && maybe(o, "file", object_with([](const Object& f) {
                                                       return req(f, "name", text_of(300)) && req(f, "words", finite);
                                                   })) &&
           maybe(o, "script", text_of(60000)) &&
           maybe(o, "topic", object_with([](const Object& t) {
                     return req(t, "title", text_of(200)) && maybe(t, "theme", text_of(400));
                 })) &&
           maybe(o, "song", object_with([](const Object& s) {
                     const auto* kind = get(s, "kind");
                     if (!kind || !kind->is_string()) return false;
                     if (kind->get_string() == "file")
                         return req(s, "name", text_of(300)) && req(s, "asset", [](const Value& a) {
                                    return a.is_string() && deep::matches(deep::Named::SongAsset, a.get_string());
                                });
                     if (kind->get_string() == "youtube")
                         return req(s, "id", [](const Value& a) {
                             return a.is_string() && deep::matches(deep::Named::YoutubeId, a.get_string());
                         });
                     return false;
                 }));
}

bool say_ok(const Value& v) {
    if (!v.is_object()) return false;
    const auto& o = v.get_object();
    const auto* key = get(o, "key");
    if (key && key->is_string()) {
        if (!says_key(key->get_string())) return false;
        return maybe(o, "params", object_with([](const Object& p) {
                         for (const auto& kv : p)
                             if (!kv.value().is_string() && !kv.value().is_number()) return false;
                         return true;
                     }));
    }
    return req(o, "text", text_of(60000));
}

bool ai_text_ok(const Object& o) {
    static const auto action = words({"export", "new-chat", "continue", "try-again", "send-song", "as-script",
                                      "open-editor", "voice-again", "open-settings"});
    return req(o, "text", text_of(60000)) &&
           maybe(o, "actions",
                 [](const Value& v) {
                     if (!v.is_array()) return false;
                     for (const auto& e : v.get_array())
                         if (!action(e)) return false;
                     return true;
                 }) &&
           maybe(o, "says", [](const Value& v) { return array_max(v, 40, say_ok); });
}

bool questions_ok(const Object& o) {
    return maybe(o, "answers",
                 [](const Value& v) {
                     return v.is_null() || object_with([](const Object& a) {
                                return req(a, "format", text_of(100)) && req(a, "visuals", text_of(100)) &&
                                       req(a, "transition", text_of(100)) && maybe(a, "hook", words({"off", "on"})) &&
                                       maybe(a, "style", style_form) && maybe(a, "speed", words({"fast", "best"}));
                            })(v);
                 }) &&
           maybe(o, "style", object_with([](const Object& s) {
                     return req(s, "id", style_form) && req(s, "by", words({"ai", "settings", "words"})) &&
                            maybe(s, "topic", text_of(120));
                 }));
}

bool trailer_ok(const Object& o) {
    return req(o, "seconds",
               [](const Value& v) {
                   const auto n = json::as_number(v);
                   return n && *n >= 1 && *n <= 30 && std::floor(*n) == *n;
               }) &&
           req(o, "music", deep::trailer_music) && req(o, "decided", is_bool);
}

bool hook_ok(const Object& o) {
    const bool has_cards = get(o, "cards") != nullptr;
    if (has_cards && get(o, "title")) return false;
    return req(o, "line", [](const Value& v) { return text_max(v, 300) && !v.get_string().empty(); }) &&
           (has_cards ? req(o, "cards", [](const Value& v) { return array_max(v, 3, text_of(120)); })
                      : req(o, "title", text_of(200))) &&
           req(o, "formula", words({"question", "bold-claim", "micro-story", "visual-shock", "curiosity-gap"})) &&
           req(o, "why", text_of(300));
}

bool voice_ok(const Object& o) {
    return maybe(o, "decision",
                 [](const Value& v) {
                     return v.is_null() || one_of(v, {"denied", "reused", "uploaded", "allowed"});
                 }) &&
           maybe(o, "voice", text_of(300)) && maybe(o, "characters", finite);
}

bool error_ok(const Object& o) {
    return req(o, "message", text_of(4000)) && maybe(o, "step", words({"voiceover"})) &&
           maybe(o, "service", words({"ai33pro", "elevenlabs"}));
}

// The registered domains of the services a reply may cite.
const auto source_domain = words({"nasa.gov", "pexels.com", "pixabay.com", "youtube.com", "archive.org", "unsplash.com",
                                  "dvidshub.net", "openverse.org", "dailymotion.com"});

bool model_ok(std::string_view provider, const Value& v) {
    if (!v.is_string()) return false;
    const std::string_view m = v.get_string();
    if (provider == "anthropic-api") return units(m) <= 64 && matches_pattern(anthropic_model(), m);
    if (provider == "claude-cli") return units(m) <= 64 && matches_pattern(agent_model(), m);
    if (provider == "openai-api") return m.empty() || matches_pattern(openai_model(), m);
    if (provider == "codex-cli") return matches_pattern(codex_model(), m);
    if (provider == "gemini-api") return matches_pattern(gemini_model(), m);
    return false;
}

bool agent_ok(const Object& o) {
    std::string_view provider = "claude-cli";
    if (const auto* p = get(o, "provider")) {
        if (!one_of(*p, {"anthropic-api", "claude-cli", "gemini-api", "openai-api", "codex-cli"})) return false;
        provider = p->get_string();
    }
    return req(o, "model", [provider](const Value& v) { return model_ok(provider, v); }) &&
           req(o, "turn", text_of(64)) && req(o, "startedAt", text_of(40)) && maybe(o, "endedAt", text_of(40)) &&
           req(o, "state", words({"done", "error", "working", "stopped"})) &&
           maybe(o, "stopReason", words({"closed", "owner", "limit"})) && maybe(o, "error", text_of(4000)) &&
           maybe(o, "errorCode", words({"limit", "failed", "old-cli", "not-setup"})) &&
           req(o, "text", text_of(20000)) &&
           req(o, "tools",
               [](const Value& v) {
                   return array_max(v, 60, object_with([](const Object& t) {
                                        return req(t, "name", text_of(60)) && req(t, "summary", text_of(300)) &&
                                               req(t, "ok", is_bool);
                                    }));
               }) &&
           maybe(o, "pictures",
                 [](const Value& v) {
                     return array_max(
                         v, 20, object_with([](const Object& p) {
                             return req(p, "cut", finite) && req(p, "line", finite) && maybe(p, "score", finite) &&
                                    maybe(p, "tier", words({"strong", "usable", "reject"})) &&
                                    req(p, "before", [](const Value& b) { return b.is_null() || deep::picture(b); }) &&
                                    req(p, "after", deep::picture);
                         }));
                 }) &&
           maybe(o, "sources",
                 [](const Value& v) {
                     return array_max(v, 40, object_with([](const Object& s) {
                                          return req(s, "ref", text_of(8)) && req(s, "title", text_of(400)) &&
                                                 req(s, "domain", source_domain) &&
                                                 req(s, "url", [](const Value& u) { return https_max(u, 4096); });
                                      }));
                 }) &&
           maybe(o, "edits", finite) && maybe(o, "undone", is_bool);
}

bool review_ok(const Object& o) {
    return req(o, "startedAt", text_of(40)) && maybe(o, "endedAt", text_of(40)) &&
           req(o, "state", words({"done", "failed", "working", "stopped"})) && req(o, "by", words({"ai", "owner"})) &&
           maybe(o, "error", text_of(4000)) && maybe(o, "changed", finite) &&
           deep::opt(o, "review", deep::review_facts);
}

}  // namespace

bool says_key(std::string_view key) { return says().contains(key); }

bool style_form(const Value& v) {
    if (!v.is_string()) return false;
    static const auto builtin = words({"map", "tech", "kids", "reel", "money", "horror", "nature", "archival",
                                       "cinematic", "explainer", "truecrime", "motivation"});
    return builtin(v) || matches_pattern(own_style(), v.get_string());
}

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
    // The progress kinds ("run", "video") and the song kinds ("lyric-…") are refused until their own rules are
    // built: a chat holding one is left unread rather than accepted unchecked.
    return false;
}

// ---- Payload checks ---------------------------------------------------------------------------

namespace deep {

namespace {

const Pattern& named(Named which) {
    static const std::array<Pattern, 6> all{
        Pattern("^exports/[^/\\\\]+\\.mp4\\z"),
        Pattern("^media/lyric/song(-[A-Za-z0-9_-]{1,24})?\\.(mp3|m4a|wav|aac|ogg|oga|flac|webm|opus)\\z"),
        Pattern("^[A-Za-z0-9_-]{11}\\z"),
        Pattern("^#[0-9a-fA-F]{6}\\z"),
        Pattern("^https://i\\.ytimg\\.com/"),
        Pattern("^media/music-[0-9a-f]{12}\\.(mp3|m4a|wav)\\z"),
    };
    return all[static_cast<std::size_t>(which)];
}

auto null_or_https = [](const Value& v) { return v.is_null() || https_max(v, 4096); };

bool music_track(const Object& t, std::string_view& source_out) {
    const auto* url = get(t, "url");
    if (!url || !text_max(*url, 500) || std::string_view(url->get_string()).find("..") != std::string_view::npos)
        return false;
    const std::string_view address = url->get_string();
    const auto* source = get(t, "source");
    if (!source || !source->is_string()) return false;
    const std::string_view s = source->get_string();
    bool address_ok = false;
    if (s == "freesound")
        address_ok = music_url_ok(address, "cdn.freesound.org", "/previews/");
    else if (s == "wikimedia")
        address_ok = music_url_ok(address, "upload.wikimedia.org", "/wikipedia/commons/");
    else if (s == "jamendo")
        address_ok = music_url_ok(address, "prod-1.storage.jamendo.com", "/");
    else if (s == "file")
        address_ok = matches(Named::OwnMusic, address);
    if (!address_ok) return false;
    const auto* license = get(t, "license");
    if (!license) return false;
    if (license->is_null()) {
        if (s != "file") return false;
    } else if (
        !object_with([](const Object& l) {
            return req(l, "code", words({"by", "cc0"})) && req(l, "name", text_of(40)) && req(l, "url", text_of(200));
        })(*license))
        return false;
    if (!req(t, "title", text_of(200)) || !is_text(t)) return false;
    if (!req(t, "page", [](const Value& v) { return v.is_null() || text_max(v, 300); })) return false;
    if (!maybe(t, "from", [](const Value& v) { return text_max(v, 60) && !v.get_string().empty(); })) return false;
    if (!req(t, "duration", [](const Value& v) {
            const auto n = json::as_number(v);
            return n && std::isfinite(*n) && *n > 0 && *n <= 36000;
        }))
        return false;
    source_out = s;
    return true;
}

}  // namespace

bool matches(Named which, std::string_view text) { return matches_pattern(named(which), text); }

bool is_num(const Object& o, std::string_view key) { return req(o, key, finite); }

bool is_text(const Object& track) { return req(track, "author", text_of(120)); }

bool span(const Value& v) {
    return object_with([](const Object& o) { return is_num(o, "from") && is_num(o, "to"); })(v);
}

bool site(const Value& v) {
    return one_of(v, {"web", "nasa", "dvids", "local", "pexels", "pixabay", "youtube", "archive", "library", "unsplash",
                      "openverse", "dailymotion"});
}

bool picture(const Value& v) {
    return object_with([](const Object& p) {
        return req(p, "id", text_of(200)) && req(p, "kind", words({"photo", "video"})) &&
               req(p, "thumb", text_of(4096)) && req(p, "by", text_of(300)) && req(p, "site", site);
    })(v);
}

bool steps_are(const Value& steps, const std::vector<std::string_view>& ids) {
    if (!steps.is_array() || steps.get_array().size() != ids.size()) return false;
    const auto& list = steps.get_array();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string_view id = ids[i];
        const bool ok = object_with([id](const Object& s) {
            return req(s, "id", [id](const Value& v) { return v.is_string() && v.get_string() == id; }) &&
                   req(s, "kind", words({"cuts", "voice", "script", "checking", "searching"})) &&
                   req(s, "status", words({"done", "failed", "pending", "running", "stopped", "skipped"})) &&
                   maybe(s, "summary", text_of(2000)) && maybe(s, "action", words({"turn-on-check"})) &&
                   maybe(s, "labelKey", words({"run.step.youtubeOnly", "run.step.searchYoutube"}));
        })(list[i]);
        if (!ok) return false;
    }
    return true;
}

bool review_facts(const Value& v) {
    return object_with([](const Object& r) {
        return req(r, "marks",
                   [](const Value& m) {
                       return array_max(m, 400, object_with([](const Object& x) {
                                            return req(x, "cut", finite) &&
                                                   req(x, "verdict", words({"repeat", "wrong", "weak"})) &&
                                                   req(x, "why", text_of(500)) && req(x, "words", text_of(2000)) &&
                                                   req(x, "still", null_or_https);
                                        }));
                   }) &&
               req(r, "fixes",
                   [](const Value& f) {
                       return array_max(f, 400, object_with([](const Object& x) {
                                            return req(x, "cut", finite) && req(x, "words", text_of(2000)) &&
                                                   req(x, "shows", text_of(500)) && req(x, "still", null_or_https) &&
                                                   req(x, "was", null_or_https);
                                        }));
                   }) &&
               req(r, "searches",
                   [](const Value& s) {
                       return array_max(s, 400, object_with([](const Object& x) {
                                            return req(x, "query", text_of(500)) &&
                                                   req(x, "source", words({"youtube", "stock"})) &&
                                                   req(x, "found", finite);
                                        }));
                   }) &&
               is_num(r, "looked") && is_num(r, "total") && req(r, "summary", [](const Value& s) {
                   return s.is_null() || object_with([](const Object& x) {
                              return is_num(x, "cuts") && is_num(x, "fixed") && is_num(x, "stillWeak");
                          })(s);
               });
    })(v);
}

bool opt(const Object& o, std::string_view key, const std::function<bool(const Value&)>& check) {
    const auto* v = get(o, key);
    return !v || check(*v);
}

bool trailer_music(const Value& v) {
    if (!v.is_object()) return false;
    const auto& m = v.get_object();
    const auto* kind = get(m, "kind");
    if (!kind || !kind->is_string()) return false;
    const std::string_view k = kind->get_string();
    if (k == "auto") return m.size() == 1;
    if (k != "file" && k != "library") return false;
    const auto* track = get(m, "track");
    if (!track || !track->is_object()) return false;
    std::string_view source;
    if (!music_track(track->get_object(), source)) return false;
    return (k == "file") == (source == "file");
}

bool music_url_ok(std::string_view address, std::string_view host, std::string_view prefix) {
    const auto url = weburl::WebUrl::parse(address);
    if (!url || url->scheme != "https") return false;
    return url->host == host && std::string_view(url->path).substr(0, prefix.size()) == prefix;
}

}  // namespace deep

}  // namespace kavro_core::chats
