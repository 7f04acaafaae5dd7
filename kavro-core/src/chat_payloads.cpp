// The checks inside the free payloads of a saved chat's events: the cards of a run, a song's plan, a trailer's
// music, a review's findings.
#include "kavro_core/chats.h"

#include "detail/chat_terms.h"
#include "kavro_core/pattern.h"
#include "kavro_core/weburl.h"

#include <string>
#include <vector>

namespace kavro_core::chats {

using namespace terms;

namespace deep {

namespace {

// At namespace scope, so that the lambdas below, which capture nothing, can still use it.
auto still = [](const Value& v) { return v.is_null() || https_max(v, 4096); };
// For members that a saved chat may hold only as null, such as a clip or a download.
auto is_null = [](const Value& v) { return v.is_null(); };
auto finite_num = [](const Value& v) { return num(v); };

// Checks the card of the script's parts: up to 400 lines and up to 400 parts, with each text
// limited to 2000. Every part names its line by number and has a kind and what to show.
bool parts_block(const Object& b) {
    return must(b, "lines", [](const Value& v) { return array_max(v, 400, text_of(2000)); }) &&
           must(b, "parts",
                [](const Value& v) {
                    return array_max(v, 400, object_with([](const Object& p) {
                                         return must(p, "line", finite_num) && must(p, "kind", part_kind) &&
                                                must(p, "show", text_of(2000));
                                     }));
                }) &&
           must(b, "linesDone", finite_num) && must(b, "topic", [](const Value& v) { return v.is_null() || text(v); });
}

// Checks the voice card. "pieces" has to be an empty list here, while "peaks" may be null or a
// list of numbers.
bool voice_block(const Object& b) {
    return must(b, "label", text_of(300)) &&
           must(b, "pieces", [](const Value& v) { return v.is_array() && v.get_array().empty(); }) &&
           must(b, "done", finite_num) && must(b, "total", finite_num) && must(b, "seconds", finite_num) &&
           is_num(b, "words") && must(b, "peaks", [](const Value& v) { return v.is_null() || list_of(v, num); }) &&
           must(b, "upload", is_bool);
}

// Null passes at once, which lets a footage card do without this block. Otherwise "query" and
// "taking" must be null and at most 12 videos are allowed, each with an empty "frames" list.
bool youtube_block(const Value& v) {
    if (v.is_null()) return true;
    return object_with([](const Object& y) {
        return must(y, "query", is_null) && must(y, "taking", is_null) && must(y, "searches", finite_num) &&
               must(y, "videos", [](const Value& list) {
                   return array_max(list, 12, object_with([](const Object& x) {
                                        return must(x, "part", [](const Value& p) { return p.is_null() || num(p); }) &&
                                               must(x, "query", text_of(500)) && must(x, "title", text_of(500)) &&
                                               must(x, "channel", text_of(300)) && must(x, "seconds", finite_num) &&
                                               must(x, "still", still) && must(x, "frames", [](const Value& f) {
                                                   return f.is_array() && f.get_array().empty();
                                               });
                                    }));
               });
    })(v);
}

// Checks the footage card, which holds at most 12 finds. A find's picture may be null or an https
// address, but its clip must be null.
bool footage_block(const Object& b) {
    return must(b, "found",
                [](const Value& v) {
                    return array_max(v, 12, object_with([](const Object& f) {
                                         return must(f, "part", finite_num) && must(f, "text", text_of(2000)) &&
                                                must(f, "still", still) && must(f, "clip", is_null) &&
                                                must(f, "source", text_of(40)) && must(f, "isClip", is_bool);
                                     }));
                }) &&
           must(b, "total", finite_num) && must(b, "clips", finite_num) &&
           must(b, "counts", object_with([](const Object& c) {
                    // The names of the counts are free and only their values are tested, so an
                    // empty object passes.
                    for (const auto& kv : c)
                        if (!num(kv.value())) return false;
                    return true;
                })) &&
           must(b, "part", is_null) && is_num(b, "parts") && must(b, "youtube", youtube_block);
}

// Checks the card of verdicts on parts. A verdict's "tier" may be null, and "watching" accepts
// nothing else.
bool check_block(const Object& b) {
    return must(b, "off", is_bool) &&
           must(b, "verdicts",
                [](const Value& v) {
                    return array_max(v, 400, object_with([](const Object& x) {
                                         return must(x, "part", finite_num) && must(x, "text", text_of(2000)) &&
                                                must(x, "still", still) && must(x, "clip", is_null) &&
                                                maybe(x, "tier", [](const Value& t) { return t.is_null() || tier(t); });
                                     }));
                }) &&
           must(b, "watching", is_null) && must(b, "parts", finite_num);
}

// Checks the card of cuts: groups of cuts, the totals, a first picture and the stretches taken
// from videos. Each list is limited to 400, the cuts within one group too.
bool cuts_block(const Object& b) {
    return must(b, "groups",
                [](const Value& v) {
                    return array_max(
                        v, 400, object_with([](const Object& g) {
                            return must(g, "line",
                                        [](const Value& l) {
                                            // A group belongs to a numbered line of the script or
                                            // to the trailer, which is named by this one word.
                                            return num(l) || (l.is_string() && l.get_string() == "trailer");
                                        }) &&
                                   must(g, "text", text_of(2000)) && must(g, "cuts", [](const Value& c) {
                                       return array_max(c, 400, object_with([](const Object& x) {
                                                            return must(x, "len", finite_num) &&
                                                                   must(x, "weak", is_bool) && must(x, "still", still);
                                                        }));
                                   });
                        }));
                }) &&
           must(b, "total", finite_num) && must(b, "trailer", finite_num) && must(b, "weak", finite_num) &&
           must(b, "duration", finite_num) &&
           must(b, "first",
                [](const Value& v) {
                    // Null passes before the object check is built and applied; any other value
                    // has to be an object with both members.
                    return v.is_null() || object_with([](const Object& f) {
                               return must(f, "still", still) && must(f, "clip", is_null);
                           })(v);
                }) &&
           must(b, "youtube", [](const Value& v) {
               return array_max(v, 400, object_with([](const Object& y) {
                                    return must(y, "title", text_of(500)) && must(y, "from", finite_num) &&
                                           must(y, "to", finite_num);
                                }));
           });
}

}  // namespace

// Checks the whole plan of a run. The step list is settled first, then each card goes to its own
// function above, and the first failure ends the check.
bool plan_facts(const Value& v) {
    static const std::vector<std::string_view> six{"keywords", "voiceover", "search", "vision", "review", "timeline"};
    // The same steps without "review", for a run that has no review step.
    static const std::vector<std::string_view> five{"keywords", "voiceover", "search", "vision", "timeline"};
    return object_with([](const Object& c) {
        const auto* steps = get(c, "steps");
        // The list must match one of the two orders in full: five steps with "review" in place of
        // "timeline" match neither.
        if (!steps || !steps->is_array() || !(steps_are(*steps, six) || steps_are(*steps, five))) return false;
        // Review facts may be left out whichever step list matched, but the cards may not be
        // replaced by "rows": its mere presence, even as null, refuses the plan.
        return opt(c, "review", review_facts) && must(c, "parts", object_with(parts_block)) &&
               must(c, "voice", object_with(voice_block)) && must(c, "footage", object_with(footage_block)) &&
               must(c, "check", object_with(check_block)) && must(c, "cuts", object_with(cuts_block)) &&
               get(c, "rows") == nullptr;
    })(v);
}

// Checks a song's plan: its five steps, then the song, voice, words, plan and render blocks in
// turn. Each result is carried into the next with &&, so nothing further is examined after a
// failure.
bool song_plan_facts(const Value& v) {
    static const std::array<std::string_view, 5> ids{"song", "voice", "words", "plan", "render"};
    const auto null_or_num = [](const Value& x) { return x.is_null() || num(x); };
    const auto null_or_peaks = [](const Value& x) { return x.is_null() || list_of(x, num); };
    return object_with([&](const Object& c) {
        const auto* steps = get(c, "steps");
        // The size must agree before the loop, which reads the list at every index of ids.
        if (!steps || !steps->is_array() || steps->get_array().size() != ids.size()) return false;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::string_view id = ids[i];
            // Steps are matched by place: the one at index 1 must have the id "voice", wherever
            // else that id might stand. object_with gives a check, which is applied at once to the
            // step.
            if (!object_with([id](const Object& s) {
                    return must(s, "id", [id](const Value& x) { return x.is_string() && x.get_string() == id; }) &&
                           must(s, "status", words({"done", "failed", "waiting", "running", "stopped"})) &&
                           maybe(s, "note", text_of(500));
                })(steps->get_array()[i]))
                return false;
        }
        // Null passes, so a plan can be stored without a song.
        const bool song = must(c, "song", [](const Value& x) {
            return x.is_null() || object_with([](const Object& s) {
                       return must(s, "title", text_of(300)) && must(s, "artist", text_of(300)) &&
                              must(s, "duration", finite) &&
                              must(s, "lyrics",
                                   [](const Value& l) {
                                       return l.is_null() || one_of(l, {"lrclib", "pasted", "youtube"});
                                   }) &&
                              must(s, "thumbnail",
                                   [](const Value& t) {
                                       // text_max comes first so that get_string is reached only
                                       // for a string; the pattern then asks for the picture host.
                                       return t.is_null() ||
                                              (text_max(t, 500) && matches(Named::Ytimg, t.get_string()));
                                   }) &&
                              must(s, "part", [](const Value& p) { return p.is_null() || span(p); });
                   })(x);
        });
        if (!song) return false;
        // "seconds" and both lists of peaks may be null, but "download" must be.
        const bool voice = must(c, "voice", object_with([&](const Object& b) {
                                    return must(b, "done", finite) && must(b, "total", finite) &&
                                           must(b, "seconds", null_or_num) && must(b, "download", is_null) &&
                                           must(b, "peaks", null_or_peaks) && must(b, "vocalPeaks", null_or_peaks);
                                }));
        // A word is a list of exactly two: its text, limited to 100, and its time. The size test
        // keeps both index reads in range.
        const auto pair = [](const Value& p) {
            return p.is_array() && p.get_array().size() == 2 && text_max(p.get_array()[0], 100) &&
                   song_time(p.get_array()[1]);
        };
        // The limits multiply: 200 lines of 60 words allow at most 12000 words in a song.
        const bool words_ok =
            voice && must(c, "words", object_with([&](const Object& b) {
                              return must(b, "lines",
                                          [&](const Value& l) {
                                              return array_max(l, 200, object_with([&](const Object& line) {
                                                                   return must(line, "text", text_of(500)) &&
                                                                          must(line, "words", [&](const Value& w) {
                                                                              return array_max(w, 60, pair);
                                                                          });
                                                               }));
                                          }) &&
                                     must(b, "timed", finite) && must(b, "total", finite) && must(b, "moved", finite) &&
                                     must(b, "out", null_or_num) && maybe(b, "download", is_null);
                          }));
        // Wants a hash and six hex digits, so "#1a2B3c" passes and the short form "#abc" does not.
        // The string test has to come before get_string.
        const auto hex = [](const Value& x) { return x.is_string() && matches(Named::Hex, x.get_string()); };
        const bool plan =
            words_ok &&
            must(c, "plan", object_with([&](const Object& b) {
                     return must(b, "palette",
                                 [&](const Value& p) {
                                     // The palette is null or complete; one missing or malformed
                                     // colour refuses all four.
                                     return p.is_null() || object_with([&](const Object& pal) {
                                                return must(pal, "dark", hex) && must(pal, "light", hex) &&
                                                       must(pal, "accent", hex) && must(pal, "accent2", hex);
                                            })(p);
                                 }) &&
                            must(b, "why", text_of(500)) && must(b, "scenes", [](const Value& s) {
                                // At most 120 scenes, each of a kind from this fixed list.
                                return array_max(s, 120, object_with([](const Object& x) {
                                                     return must(x, "kind",
                                                                 words({"slide", "photo", "scroll", "player"})) &&
                                                            must(x, "text", text_of(500));
                                                 }));
                            });
                 }));
        // The last block decides the result, given that everything before it passed.
        return plan && must(c, "render", object_with([&](const Object& b) {
                                return must(b, "frame", finite) && must(b, "frames", finite) &&
                                       must(b, "seconds", null_or_num) && must(b, "preview", is_null);
                            }));
    })(v);
}

namespace {

// Gives the pattern for a Named value. The patterns are compiled at the first call and shared from
// then on.
const Pattern& named(Named which) {
    // The enum value is the index, so the order here must follow the order in Named, and a new
    // name needs a new pattern and a larger size. The address pattern is the one without an end
    // mark, as any path may follow its host.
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

// Checks one track of music: the address against its source, then the licence, the texts and the
// length. `source_out` is written only when everything passes, so a caller must not read it after
// false.
bool music_track(const Object& t, std::string_view& source_out) {
    const auto* url = get(t, "url");
    // Refuses ".." anywhere in the address, for web addresses and own files alike, before the
    // source is looked at. The length check also makes sure that the value is a string.
    if (!url || !text_max(*url, 500) || std::string_view(url->get_string()).find("..") != std::string_view::npos)
        return false;
    const std::string_view address = url->get_string();
    const auto* source = get(t, "source");
    if (!source || !source->is_string()) return false;
    const std::string_view s = source->get_string();
    // Stays false when none of the names below fits, so a source unknown here is refused. A new
    // source needs a branch with its host and path.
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
        // Only the user's own file may have no licence. Such a file may still carry one, and it is
        // then checked like the others.
        if (s != "file") return false;
    } else if (!object_with([](const Object& l) {
                   return must(l, "code", words({"by", "cc0"})) && must(l, "name", text_of(40)) &&
                          must(l, "url", text_of(200));
               })(*license))
        return false;
    if (!must(t, "title", text_of(200)) || !is_text(t)) return false;
    if (!must(t, "page", [](const Value& v) { return v.is_null() || text_max(v, 300); })) return false;
    if (!maybe(t, "from", [](const Value& v) { return text_max(v, 60) && !v.get_string().empty(); })) return false;
    // Takes lengths above 0 up to and including 36000: 0 and 36000.5 are refused, and so is a
    // value that is no number.
    if (!must(t, "duration", [](const Value& v) {
            const auto n = json::as_number(v);
            return n && std::isfinite(*n) && *n > 0 && *n <= 36000;
        }))
        return false;
    // A view into the track's JSON, good only while that JSON lives.
    source_out = s;
    return true;
}

}  // namespace

// The way in for other code to the patterns, which are themselves private to the file.
bool matches(Named which, std::string_view text) { return matches_pattern(named(which), text); }

bool is_num(const Object& o, std::string_view key) { return must(o, key, finite); }

// Looks at the "author" of a track and nothing else, with a limit of 120.
bool is_text(const Object& track) { return must(track, "author", text_of(120)); }

// A stretch of time or text given by two numbers, each tested by itself.
bool span(const Value& v) {
    return object_with([](const Object& o) { return is_num(o, "from") && is_num(o, "to"); })(v);
}

// The full list of sources a picture may name; one that is not added here makes picture() refuse
// everything from it.
bool site(const Value& v) {
    return one_of(v, {"web", "nasa", "dvids", "local", "pexels", "pixabay", "youtube", "archive", "library", "unsplash",
                      "openverse", "dailymotion"});
}

// "thumb" is checked as text of limited length, not as an https address the way the stills above
// are.
bool picture(const Value& v) {
    return object_with([](const Object& p) {
        return must(p, "id", text_of(200)) && must(p, "kind", words({"photo", "video"})) &&
               must(p, "thumb", text_of(4096)) && must(p, "by", text_of(300)) && must(p, "site", site);
    })(v);
}

// Passes when the list has exactly these ids in this order, each step with a known kind and
// status. plan_facts tries it with both of its lists, so false here need not mean a bad plan.
bool steps_are(const Value& steps, const std::vector<std::string_view>& ids) {
    // Equal sizes let the loop use one index for both lists and rule out extra steps at the end.
    if (!steps.is_array() || steps.get_array().size() != ids.size()) return false;
    const auto& list = steps.get_array();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // A view of the caller's text, which is captured by value below and used within this turn
        // of the loop.
        const std::string_view id = ids[i];
        const bool ok = object_with([id](const Object& s) {
            return must(s, "id", [id](const Value& v) { return v.is_string() && v.get_string() == id; }) &&
                   must(s, "kind", words({"cuts", "voice", "script", "checking", "searching"})) &&
                   must(s, "status", words({"done", "failed", "pending", "running", "stopped", "skipped"})) &&
                   maybe(s, "summary", text_of(2000)) && maybe(s, "action", words({"turn-on-check"})) &&
                   maybe(s, "labelKey", words({"run.step.youtubeOnly", "run.step.searchYoutube"}));
        })(list[i]);
        if (!ok) return false;
    }
    return true;
}

// Checks a review: marks on cuts with a verdict, fixes with the picture before and after, and the
// searches made, up to 400 of each. Pictures may be null.
bool review_facts(const Value& v) {
    return object_with([](const Object& r) {
        return must(r, "marks",
                    [](const Value& m) {
                        return array_max(m, 400, object_with([](const Object& x) {
                                             return must(x, "cut", finite) &&
                                                    must(x, "verdict", words({"repeat", "wrong", "weak"})) &&
                                                    must(x, "why", text_of(500)) && must(x, "words", text_of(2000)) &&
                                                    must(x, "still", null_or_https);
                                         }));
                    }) &&
               must(r, "fixes",
                    [](const Value& f) {
                        return array_max(f, 400, object_with([](const Object& x) {
                                             return must(x, "cut", finite) && must(x, "words", text_of(2000)) &&
                                                    must(x, "shows", text_of(500)) && must(x, "still", null_or_https) &&
                                                    must(x, "was", null_or_https);
                                         }));
                    }) &&
               must(r, "searches",
                    [](const Value& s) {
                        return array_max(s, 400, object_with([](const Object& x) {
                                             return must(x, "query", text_of(500)) &&
                                                    must(x, "source", words({"youtube", "stock"})) &&
                                                    must(x, "found", finite);
                                         }));
                    }) &&
               is_num(r, "looked") && is_num(r, "total") && must(r, "summary", [](const Value& s) {
                   // Null is allowed for a review without a summary; otherwise all three counts
                   // are needed.
                   return s.is_null() || object_with([](const Object& x) {
                              return is_num(x, "cuts") && is_num(x, "fixed") && is_num(x, "stillWeak");
                          })(s);
               });
    })(v);
}

// A missing key passes, but a key holding null still goes to the check. A null "review" in a plan
// therefore fails, because review_facts wants an object.
bool opt(const Object& o, std::string_view key, const std::function<bool(const Value&)>& check) {
    const auto* v = get(o, key);
    return !v || check(*v);
}

// Checks the music choice of a trailer, which is "auto" alone, or "file" or "library" together
// with a track.
bool trailer_music(const Value& v) {
    if (!v.is_object()) return false;
    const auto& m = v.get_object();
    const auto* kind = get(m, "kind");
    if (!kind || !kind->is_string()) return false;
    const std::string_view k = kind->get_string();
    // "auto" must be the only member, so a track left beside it refuses the value.
    if (k == "auto") return m.size() == 1;
    if (k != "file" && k != "library") return false;
    const auto* track = get(m, "track");
    if (!track || !track->is_object()) return false;
    // Filled by music_track and read only after that has passed.
    std::string_view source;
    if (!music_track(track->get_object(), source)) return false;
    // Kind and source must agree: "file" with a source "file" compares true to true and passes,
    // "library" with "jamendo" false to false and passes, and "library" with "file" fails.
    return (k == "file") == (source == "file");
}

// Parses the address before comparing, so that the host is tested as a whole and not as a piece of
// text that might stand elsewhere in the address.
bool music_url_ok(std::string_view address, std::string_view host, std::string_view prefix) {
    const auto url = weburl::WebUrl::parse(address);
    if (!url || url->scheme != "https") return false;
    // The host must be equal, so a subdomain does not pass. A path shorter than the prefix just
    // gives a shorter piece, which differs from it, and no range error.
    return url->host == host && std::string_view(url->path).substr(0, prefix.size()) == prefix;
}

}  // namespace deep

}  // namespace kavro_core::chats
