#pragma once
// `SessionListener`: what an editing session tells the screen that shows it about changes it cannot make itself.

#include "kavro_core/model.h"

namespace kavro_editor::editor {

/// What a session tells the one who shows it (the editor screen) about changes it cannot make itself. Every call is
/// on the UI thread, from inside the session's own call; the defaults do nothing (a session without a screen).
class SessionListener {
  public:
    virtual ~SessionListener() = default;
    /// A snapshot went in; `sound`: what the soundtrack is mixed from changed, or a row's mute switch flipped.
    virtual void installed(bool sound) { (void)sound; }
    /// The edit point was moved by a command (`seek`): a running play goes on from there.
    virtual void sought() {}
    /// A command asks for play to stop (stepping to a cut point).
    virtual void halt() {}
    /// A visual was placed in the project; the screen may now look at its file.
    virtual void placed(const kavro_core::model::Visual& visual) { (void)visual; }
};

}  // namespace kavro_editor::editor
