// One export made once per timeline span (one file set per picked clip), the outcomes merged into one result.
#include "kavro_export/job.h"

#include "detail/run.h"

#include <fmt/format.h>

#include <algorithm>

namespace kavro_export::job {

namespace {

// Every file a run made, in the order that puts its main output first.
std::vector<std::filesystem::path> files_of(const ExportResult& r) {
    std::vector<std::filesystem::path> out;
    for (const auto* one : {&r.video, &r.sound, &r.gif, &r.captions}) {
        if (*one) out.push_back(**one);
    }
    out.insert(out.end(), r.caption_files.begin(), r.caption_files.end());
    for (const auto* one : {&r.credits, &r.cover}) {
        if (*one) out.push_back(**one);
    }
    out.insert(out.end(), r.stills.begin(), r.stills.end());
    out.insert(out.end(), r.files.begin(), r.files.end());
    return out;
}

void add_new(std::vector<std::string>& to, const std::vector<std::string>& from) {
    for (const auto& name : from) {
        if (std::find(to.begin(), to.end(), name) == to.end()) to.push_back(name);
    }
}

}  // namespace

tl::expected<EachResult, ExportError> run_each(const ExportJob& job,
                                               const std::vector<std::pair<double, double>>& spans,
                                               const EachProgressFn& progress, const std::atomic<bool>& cancel) {
    // What the runs kept goes back once the series ends: the next span's frames reuse it meanwhile.
    const detail::GivesBackAtEnd gives_back;
    EachResult out;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const std::string name = fmt::format("{} {}", job.name, k + 1);
        auto run = detail::run_span(
            job, spans[k], name, [&](const Progress& p) { progress(k, p); }, cancel);
        if (!run) return tl::make_unexpected(run.error());
        const auto files = files_of(*run);
        if (!files.empty()) out.paths.push_back(files.front());
        if (k == 0) {
            out.result = std::move(*run);
            continue;
        }
        out.result.files.insert(out.result.files.end(), files.begin(), files.end());
        add_new(out.result.missing, run->missing);
        add_new(out.result.unheard, run->unheard);
        add_new(out.result.effects, run->effects);
        out.result.frames += run->frames;
        out.result.seconds += run->seconds;
        out.result.timing += run->timing;
    }
    return out;
}

}  // namespace kavro_export::job
