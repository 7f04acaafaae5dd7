/*
 * Covers how pictures get short refs such as p1 and how those refs come back as the sources of a
 * reply. A RefBook hands out refs as pictures are first seen, and sources() later looks up the
 * refs cited in square brackets, so a picture must be registered before a reply can cite it.
 * picture_out also registers through the book, while picture_ref leaves it alone. Several
 * expectations are serialized JSON, so the order of members counts.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <string>

#include "kavro_ai/turn.h"

namespace refs_test {

namespace bj = boost::json;
using namespace kavro_ai::turn;

// The default page is HTTPS, so a test that changes only the site or the id still has a page fit
// for listing.
PictureFact pic(std::string site, std::string id, std::string page = "https://example.org/p") {
    PictureFact p;
    p.site = std::move(site);
    p.id = std::move(id);
    p.kind = "photo";
    p.by = "Ann";
    p.page = std::move(page);
    return p;
}

TEST(RefBook, OneRefPerPictureInOrderOfFirstSight) {
    RefBook book;
    const auto a = pic("pexels", "42");
    EXPECT_EQ(book.ref(a), "p1");
    EXPECT_EQ(book.ref(a), "p1");
    EXPECT_EQ(book.ref(a), "p1");
    // Three calls for one picture leave one key, so asking again does not use up a number.
    EXPECT_EQ(book.keys.size(), 1U);
    EXPECT_EQ(book.ref(pic("pixabay", "42")), "p2") << "the same id from another site is another picture";
}

TEST(RefBook, SourcesOfAReply) {
    RefBook book;
    // The order of these calls fixes the refs p1 to p5 that the replies below cite. p3 and p4 keep
    // the HTTPS page and drop out because of their site; p5 has a known site and drops out because
    // of its page.
    book.ref(pic("pexels", "1"));                           // p1
    book.ref(pic("pixabay", "2"));                          // p2
    book.ref(pic("local", "3"));                            // p3: the owner's file
    book.ref(pic("somewhere", "4"));                        // p4: not a known site
    book.ref(pic("pexels", "5", "http://pexels.example"));  // p5: plain HTTP
    struct Case {
        const char* what;
        const char* reply;
        std::vector<std::string> refs;
    };
    // Refs are matched as exact text: "[p01]" finds nothing although p1 is in the book, and a
    // capital P or missing brackets make no citation. The sources follow the reply and not the
    // book, hence p2 before p1.
    const Case cases[] = {
        {"each ref once, in order of first citation", "See [p2], again [p2], and [p1].", {"p2", "p1"}},
        {"what is no citation", "[P1] [p] [p00001] p1 [p12345]", {}},
        {"pictures that are never listed", "[p3] [p4] [p5]", {}},
        {"a ref the book never gave", "[p9]", {}},
        {"a ref with a leading zero is another ref", "[p01]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> got;
        for (const auto& s : book.sources(c.reply)) got.emplace_back(s.at("ref").as_string());
        EXPECT_EQ(got, c.refs);
    }
    const auto first = book.sources("[p1]");
    EXPECT_EQ(bj::serialize(first),
              R"([{"ref":"p1","title":"Photo by Ann on Pexels","domain":"pexels.com","url":"https://example.org/p"}])");

    RefBook many;
    std::string reply;
    // All 45 refs are registered and cited, yet the list stops at 40.
    for (int i = 0; i < 45; ++i) reply += "[" + many.ref(pic("unsplash", std::to_string(i))) + "] ";
    EXPECT_EQ(many.sources(reply).size(), 40U);

    RefBook licensed;
    auto video = pic("pexels", "v");
    video.kind = "video";
    video.license = "CC0";
    licensed.ref(video);
    EXPECT_EQ(licensed.sources("[p1]").at(0).at("title").as_string(), "Video by Ann on Pexels \u00b7 CC0");
}

TEST(PictureOut, ScoresTiersAndKeys) {
    auto p = pic("pexels", "1");
    EXPECT_EQ(score_text(p), "");
    p.score = 7;
    EXPECT_EQ(score_text(p), "7/10");
    p.score = 7.5;
    EXPECT_EQ(score_text(p), "7.5/10");
    // A tier takes precedence over the score, which is still 7.5 here. "reject" has its own
    // wording, and an unknown tier is shown as it stands.
    p.tier = "reject";
    EXPECT_EQ(score_text(p), "Rejected");
    p.tier = "odd";
    EXPECT_EQ(score_text(p), "odd");

    RefBook book;
    EXPECT_EQ(bj::serialize(picture_out(book, pic("pexels", "1"))),
              R"({"ref":"p1","kind":"photo","site":"pexels","by":"Ann"})");
    auto scored = pic("pixabay", "2");
    // 8.0 must come out as the integer 8, since Boost.JSON would write a double in exponent form.
    scored.score = 8.0;
    scored.tier = "strong";
    EXPECT_EQ(bj::serialize(picture_out(book, scored)),
              R"({"ref":"p2","kind":"photo","site":"pixabay","by":"Ann","score":8,"tier":"strong"})");
    // JSON has no infinity, so the member stays in place with null as its value.
    scored.score = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(picture_out(book, scored).at("score").is_null());
    scored.url = "https://t/2.jpg";
    EXPECT_EQ(bj::serialize(picture_ref(scored)),
              R"({"id":"2","kind":"photo","thumb":"https://t/2.jpg","by":"Ann","site":"pixabay"})");
    // Two keys for three picture_out calls: the second and third share site and id, and a changed
    // score does not make another picture.
    EXPECT_EQ(book.keys.size(), 2U) << "picture_ref registers nothing";
}

}  // namespace refs_test
