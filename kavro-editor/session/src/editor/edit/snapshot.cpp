#include "kavro_editor/editor/edit/snapshot.h"

#include "kavro_core/work/disposer.h"

#include <system_error>
#include <utility>

namespace kavro_editor::editor::edit {

void free_elsewhere(Snapshot&& s) {
    // One job for the whole program frees the snapshots editors hand over; it sleeps while there are none. Freeing
    // a long list's own table and elements takes a fraction of a millisecond per 10,000 elements: done there, it
    // never lengthens an edit.
    static kavro_core::work::Disposer<Snapshot> freeing;
    freeing.take(std::move(s));
}

namespace {

// The frame settings and the values `values` of options `options` (the lists left empty).
Snapshot settings_with(const kavro_core::model::Options& options, kavro_core::kept_options::Values values) {
    Snapshot s;
    s.frame = {options.orientation, options.frame, options.canvas, options.frame_rate, options.quality};
    static_cast<kavro_core::kept_options::Values&>(s) = std::move(values);
    return s;
}

}  // namespace

Snapshot settings_of(const kavro_core::model::Options& options) {
    return settings_with(options, kavro_core::kept_options::values_of(options));
}

double duration_once_installed(const kavro_core::model::Project& project, const Snapshot& next) {
    if (!kavro_core::model::is_own(project)) {
        return project.duration;
    }
    return next.items.empty() ? 0 : next.items.back().end;
}

Snapshot snapshot_of(const kavro_core::editor_doc::EditorDoc& doc) {
    return snapshot_of(doc, kavro_core::kept_options::values_of(doc.project.options));
}

Snapshot snapshot_of(const kavro_core::editor_doc::EditorDoc& doc, kavro_core::kept_options::Values values) {
    Snapshot s = settings_with(doc.project.options, std::move(values));
    each_list([&](auto list) { list.of(s) = list.of(doc); });
    return s;
}

namespace {

// Lets a copy's job end on a job of its own: after sending its copy, its thread still has to be scheduled to end,
// and joining it on the editor's thread made an edit wait up to milliseconds for that on a loaded machine.
void end_elsewhere(kavro_core::work::Job&& job) {
    static kavro_core::work::Disposer<kavro_core::work::Job> ending;
    ending.take(std::move(job));
}

}  // namespace

void KeptCopy::start(const kavro_core::model::Options& options) {
    if (job_.started()) {
        // A copy still under way ends there too, not here.
        end_elsewhere(std::move(job_));
    }
    if (values_) {
        Snapshot held;
        static_cast<kavro_core::kept_options::Values&>(held) = std::move(*values_);
        free_elsewhere(std::move(held));
        values_.reset();
    }
    // The options' tree held before may be the last holder of the values an install replaced (a caption track's
    // words): it goes on the job that lets go of values.
    static kavro_core::work::Disposer<kavro_core::json::Kept> letting_go;
    letting_go.take(std::exchange(extra_, options.extra));
    made_ = std::make_shared<Channel>(1);
    try {
        // Only the tree of kept keys is read there: the copy of the options shares it and copies nothing else long.
        job_ = kavro_core::work::start(
            made_, [from = kavro_core::model::Options{options}] { return kavro_core::kept_options::values_of(from); });
    } catch (const std::system_error&) {
        // No thread to be had: copied here, in the quiet frame.
        values_ = kavro_core::kept_options::values_of(options);
    }
}

bool KeptCopy::take() {
    if (values_ || !job_.started()) {
        return false;
    }
    values_ = made_->try_receive();
    if (!values_) {
        return true;
    }
    end_elsewhere(std::move(job_));
    return false;
}

bool KeptCopy::under_way() const { return !values_ && job_.started(); }

bool KeptCopy::made_of(const kavro_core::model::Options& options) const {
    return (values_ || job_.started()) && options.extra.shares(extra_);
}

kavro_core::kept_options::Values KeptCopy::values_of(const kavro_core::model::Options& options) {
    if (!job_.started() && !values_) {
        return kavro_core::kept_options::values_of(options);
    }
    if (!options.extra.shares(extra_)) {
        return kavro_core::kept_options::values_of(options);
    }
    if (!values_) {
        values_ = made_->receive();
        end_elsewhere(std::move(job_));
        if (!values_) {
            return kavro_core::kept_options::values_of(options);
        }
    }
    return *values_;
}

}  // namespace kavro_editor::editor::edit
