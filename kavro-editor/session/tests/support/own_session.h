// Sessions for the session's tests: one over a project document, and a fixture over an empty own project in a
// temporary folder with what the tests read of its undo history and its messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/session.h"

namespace session_support {

/// A session over the project document `text` kept in `folder`; a document that does not validate fails the test
/// and ends the run, since every test that asks for one needs it.
inline std::unique_ptr<kavro_editor::editor::Session> session_of(std::string_view text,
                                                                 const std::filesystem::path& folder) {
    auto valid = kavro_core::validate::validate(kavro_core::json::parse(text).value());
    if (!valid) {
        ADD_FAILURE() << valid.error().message;
        std::abort();
    }
    return std::make_unique<kavro_editor::editor::Session>(
        "p", kavro_core::editor_doc::EditorDoc::make(valid->take_project(), folder));
}

class OwnSession : public ::testing::Test {
  protected:
    /// Makes `s` over an empty own project of `duration` seconds kept in `folder`.
    void start(double duration, const std::filesystem::path& folder) {
        kavro_core::model::Project project;
        project.kind = kavro_core::model::Kind::Own;
        project.duration = duration;
        s = std::make_unique<kavro_editor::editor::Session>(
            "p", kavro_core::editor_doc::EditorDoc::make(std::move(project), folder));
    }
    [[nodiscard]] std::size_t steps() const { return s->editing.history.undo_steps().size(); }
    [[nodiscard]] std::string last_label() const {
        return steps() == 0 ? "" : s->editing.history.undo_steps().back().label;
    }
    [[nodiscard]] std::string last_message() const { return s->messages.empty() ? "" : s->messages.back(); }

    kavro_test::TempDir dir;
    std::unique_ptr<kavro_editor::editor::Session> s;
};

}  // namespace session_support
