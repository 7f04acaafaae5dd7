/*
 * Covers how a project takes over the shape and frame rate of its first imported visual, and two
 * small lookups on stored media. adopt_original_frame exists for a stored JSON project and for
 * open model::Options; the two tables run nearly the same cases, so that both forms give the same
 * result. The request is spent once it is carried out, which is why a second import cannot change
 * the frame again.
 */
#include "kavro_core/edits/original_frame.h"
#include "kavro_core/media_files.h"
#include "kavro_core/music.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavro_core;
using kavro_test::object;

TEST(OriginalFrame, OptionsTakeTheFirstVisualsShapeAndRateOnce) {
    struct Case {
        const char* name;
        const char* project;
        const char* visual;  // the first imported visual's kept keys
        bool shows_picture;
        const char* want;
    };
    // Nothing is taken unless frameOriginal is exactly true and no picture is shown yet. A size of
    // 1080 by 1920 is the portrait default, so "frame" is removed; 1440 by 1080 is 4:3 and is
    // stored as such. The rate is moved to a standard one, 59.9 to 59.94 and 29.99 to 30, and
    // since 30 is the default its key is removed too.
    const Case cases[] = {
        {"no options", R"({"id":"p"})", R"({"width":1080,"height":1920})", false, R"({"id":"p","options":null})"},
        {"not asked", R"({"options":{"frame":"1:1","frameRate":25}})", R"({"width":1080,"height":1920})", false,
         R"({"options":{"frame":"1:1","frameRate":25}})"},
        {"asked by a non-true value", R"({"options":{"frameOriginal":1}})", R"({"width":1080,"height":1920})", false,
         R"({"options":{"frameOriginal":1}})"},
        {"a picture already shown", R"({"options":{"frameOriginal":true}})", R"({"width":1080,"height":1920})", true,
         R"({"options":{"frameOriginal":true}})"},
        {"portrait default frame", R"({"options":{"frame":"1:1","frameOriginal":true,"mix":"mix"}})",
         R"({"width":1080,"height":1920})", false, R"({"options":{"orientation":"portrait","mix":"mix"}})"},
        {"landscape preset and a rate", R"({"options":{"frameOriginal":true,"frameRate":24,"zoom":2}})",
         R"({"width":1440,"height":1080,"frameRate":59.9})", false,
         R"({"options":{"frame":"4:3","frameRate":59.94,"zoom":2,"orientation":"landscape"}})"},
        {"a rate of 30 is the default", R"({"options":{"frameRate":60,"frameOriginal":true}})",
         R"({"width":1920,"height":1080,"frameRate":29.99})", false, R"({"options":{"orientation":"landscape"}})"},
        {"no size stored", R"({"options":{"frameOriginal":true,"frame":"1:1"}})", "{}", false,
         R"({"options":{"frame":"1:1"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json::Object project = object(c.project);
        model::Visual first;
        first.extra = object(c.visual);
        edits::original_frame::adopt_original_frame(project, first, c.shows_picture);
        // Compared as text, so the order of the keys counts as well as their values.
        EXPECT_EQ(json::to_text(project), json::to_text(object(c.want)));
    }
}

TEST(OriginalFrame, OpenOptionsTakeTheSameShapeAndRate) {
    struct Case {
        const char* name;
        bool asked;
        const char* visual;
        bool shows_picture;
        bool taken;
        const char* orientation;
        std::optional<std::string> frame;
        std::optional<double> frame_rate;
    };
    // The options start as landscape, 1:1 and 25. A visual without a rate leaves the 25, and one
    // without a size leaves orientation and frame, yet the call still returns true because the
    // request was used up.
    const Case cases[] = {
        {"not asked", false, R"({"width":1080,"height":1920})", false, false, "landscape", "1:1", 25},
        {"a picture already shown", true, R"({"width":1080,"height":1920})", true, false, "landscape", "1:1", 25},
        {"portrait default frame, rate kept", true, R"({"width":1080,"height":1920})", false, true, "portrait",
         std::nullopt, 25},
        {"landscape preset and a rate", true, R"({"width":1440,"height":1080,"frameRate":59.9})", false, true,
         "landscape", "4:3", 59.94},
        {"a rate of 30 is the default", true, R"({"width":1920,"height":1080,"frameRate":29.99})", false, true,
         "landscape", std::nullopt, std::nullopt},
        {"no size stored", true, "{}", false, true, "landscape", "1:1", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::Options options;
        options.orientation = "landscape";
        options.frame = "1:1";
        options.frame_rate = 25;
        if (c.asked) options.frame_original = true;
        model::Visual first;
        first.extra = object(c.visual);
        EXPECT_EQ(edits::original_frame::adopt_original_frame(options, first, c.shows_picture), c.taken);
        EXPECT_EQ(options.orientation, c.orientation);
        EXPECT_EQ(options.frame, c.frame);
        EXPECT_EQ(options.frame_rate, c.frame_rate);
        // The request outlives the call just when it was made but not carried out, as when a
        // picture is already shown.
        EXPECT_EQ(options.frame_original.has_value(), c.asked && !c.taken);
    }
}

TEST(LinkedVisuals, LinkPathsAndImportedTrackIds) {
    struct Link {
        const char* visual;
        bool linked;
    };
    // A link needs both paths as text. With localPath missing or a number there is no link, even
    // though linkedPath is good.
    const Link links[] = {
        {R"({"linkedPath":"/a/b.png","localPath":"media/b.png"})", true},
        {R"({"linkedPath":"/a/b.png"})", false},
        {R"({"linkedPath":"/a/b.png","localPath":3})", false},
    };
    for (const Link& l : links) {
        SCOPED_TRACE(l.visual);
        const json::Object v = object(l.visual);
        const auto paths = media_files::link_paths(v);
        ASSERT_EQ(paths.has_value(), l.linked);
        if (paths) {
            EXPECT_EQ(paths->linked, "/a/b.png");
            EXPECT_EQ(paths->local, "media/b.png");
        }
    }
    struct Track {
        const char* track;
        std::optional<std::string> id;
    };
    // The id is "aud-" and the hex digits of a project music file's name. An outside address, a
    // url that is not text and a missing url give no id.
    const Track tracks[] = {
        {R"({"url":"media/music-0a1b2c3d4e5f.mp3"})", "aud-0a1b2c3d4e5f"},
        {R"({"url":"https://library/x.mp3"})", std::nullopt},
        {R"({"url":7})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.track);
        EXPECT_EQ(music::audio_id_of(object(t.track)), t.id);
    }
}
