// The guide picture taker's check of the labels on a screen: a screen still getting ready, or one showing the
// temporary folder the pictures are made in, in any of the forms a label shows a path, is not kept.
#include <gtest/gtest.h>

#include <string>

#include "shot_check.h"

using guide_shots::Hidden;
using guide_shots::label_fault;

TEST(GuideShotCheck, LabelsOfAScreenNotReadyOrShowingTheWorkFolderAreFaults) {
    struct Case {
        const char* label;
        const char* temp_root;
        const char* why;  ///< what the reason must name; null when the label may be shown
    };
    const Case cases[] = {
        // Details › Path of a project in the working folder, cut short to its room.
        {"/tmp/kavro-guide-shots-VApsqk/captions/pro\u2026", "/tmp", "temporary path"},
        // The same path as much of it as is seen beside a dialog.
        {"kavro-guide-shots-VApsqk/record/pr\u2026", "/tmp", "temporary path"},
        // Cut so short that only the temporary folder's start is left.
        {"/tm\u2026", "/tmp", "temporary path"},
        // A temporary folder elsewhere, cut short before the working folder's name.
        {"/var/tmp/build-7\u2026", "/var/tmp/build-7", "temporary path"},
        {"/var/tm\u2026", "/var/tmp/build-7", "temporary path"},
        {"Saving\u2026", "/tmp", "saving"},
        {"Preparing the picture\u2026", "/tmp", "preparing"},
        // What a person's screens show.
        {"/home/you/Documents/Kavro Editor Project\u2026", "/tmp", nullptr},
        {"~/Documents/\u2026/1231-b21c6f/exports", "/tmp", nullptr},
        {"Saved", "/tmp", nullptr},
        {"Summer trip", "/tmp", nullptr},
        {"/\u2026", "/tmp", nullptr},
        {"", "/tmp", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string why = label_fault(c.label, Hidden{c.temp_root, "kavro-guide-shots"});
        if (c.why == nullptr) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}
