// A voiceover made without a voice: every word of the script 0.3 s long, 0.1 s apart.
#pragma once

#include <kavro_run/phrases.h>
#include <kavro_run/run.h>

#include <boost/json.hpp>

#include <string>

namespace kavro_run_testing {

inline kavro_run::run::Voiced estimated_voice(const std::string& script) {
    kavro_run::run::Voiced v;
    double t = 0;
    for (const auto& w : kavro_run::phrases::word_texts(script)) {
        v.words.push_back({w, t, t + 0.3});
        t += 0.4;
    }
    v.seconds = t;
    v.voice_parts = 1;
    v.voice = boost::json::object{{"script", script}};
    v.note = "word times estimated";
    return v;
}

}  // namespace kavro_run_testing
