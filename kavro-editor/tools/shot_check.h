// What a control on a screen may not say in a guide picture: the screen is not ready yet (the player preparing its
// picture, the project still being saved), or it shows the temporary folder the pictures are made in.
#pragma once

#include <string>
#include <string_view>

namespace guide_shots {

/// Where the pictures are made, which none of them may show.
struct Hidden {
    std::string temp_root;  ///< the computer's temporary folder, e.g. "/tmp"
    std::string work_name;  ///< what the name of the working folder in it starts with
};

/// Why a control labelled `label` may not be in a guide picture; empty when it may.
[[nodiscard]] std::string label_fault(std::string_view label, const Hidden& hidden);

}  // namespace guide_shots
