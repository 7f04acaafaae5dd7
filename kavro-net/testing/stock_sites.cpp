/*
 * Serves canned search answers in the shapes of Pexels, Pixabay and Freesound from one HTTPS test
 * server, together with the media those answers link to. A search handler passes a hit builder to
 * answer_of, which joins hits numbered from 1 into a JSON list. The builders and the media routes
 * use the same numbered file names, so a media link taken from an answer leads back to this
 * server. The search handlers ignore the request, so the query asked for makes no difference to
 * the answer.
 */
#include "kavro_net_testing/stock_sites.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace kavro_net::testing {

// Doubled braces are fmt's escape for single ones in the JSON. The duration cycles between 3.4 and
// 11.4: n = 1 gives 4.4 and n = 9 gives 3.4. Both qualities link to the same clip, and only the hd
// one carries a size.
std::string pexels_video_hit(int n, const std::string& media) {
    return fmt::format(
        R"({{"id":{0},"width":1280,"height":720,"duration":{1}.4,"url":"https://www.pexels.com/video/clip-{0}/",)"
        R"("image":"{2}/cover-{0}.jpg","user":{{"id":7{0},"name":"Maker {0}","url":"https://www.pexels.com/@maker{0}"}},)"
        R"("video_files":[{{"id":1{0},"quality":"hd","file_type":"video/mp4","width":1280,"height":720,)"
        R"("fps":25,"link":"{2}/clip-{0}.mp4","size":120000}},{{"id":2{0},"quality":"sd","file_type":"video/mp4",)"
        R"("width":640,"height":360,"fps":25,"link":"{2}/clip-{0}.mp4"}}],)"
        R"("video_pictures":[{{"id":3{0},"nr":0,"picture":"{2}/cover-{0}.jpg"}}]}})",
        n, 3 + n % 9, media);
}

std::string pexels_photo_hit(int n, const std::string& media) {
    return fmt::format(
        R"({{"id":{0},"width":1920,"height":1280,"url":"https://www.pexels.com/photo/photo-{0}/",)"
        R"("photographer":"Photographer {0}","photographer_url":"https://www.pexels.com/@photographer{0}",)"
        R"("avg_color":"#7A8B9C","src":{{"original":"{1}/photo-{0}.jpg","medium":"{1}/photo-{0}.jpg"}},)"
        R"("alt":"Photo number {0}"}})",
        n, media);
}

// The duration is a whole number from 4 to 10 here: n = 7 gives 4 and n = 8 gives 5.
std::string pixabay_video_hit(int n, const std::string& media) {
    return fmt::format(
        R"({{"id":{0},"pageURL":"https://pixabay.com/videos/id-{0}/","type":"film","tags":"sea, waves",)"
        R"("duration":{1},"user_id":9{0},"user":"pixuser{0}","videos":{{)"
        R"("medium":{{"url":"{2}/pixabay-{0}.mp4","width":1280,"height":720,"size":110000,)"
        R"("thumbnail":"{2}/cover-{0}.jpg"}},"tiny":{{"url":"{2}/pixabay-{0}.mp4","width":640,"height":360,)"
        R"("size":50000,"thumbnail":"{2}/cover-{0}.jpg"}}}}}})",
        n, 4 + n % 7, media);
}

std::string freesound_hit(int n, const std::string& media) {
    return fmt::format(R"({{"id":{0},"name":"Sound {0}","username":"recordist{0}",)"
                       R"("license":"http://creativecommons.org/publicdomain/zero/1.0/","duration":{1}.5,)"
                       R"("url":"https://freesound.org/people/recordist{0}/sounds/{0}/",)"
                       R"("previews":{{"preview-hq-mp3":"{2}/sound-{0}.mp3","preview-lq-mp3":"{2}/sound-{0}.mp3"}}}})",
                       n, 1 + n % 5, media);
}

// The total equals the length of the list. A count of 0 gives an empty list, and 2 gives hits 1
// and 2 with one comma. The key goes in unescaped, so it must be plain text.
std::string answer_of(const std::string& key, std::size_t count, std::string (*hit)(int, const std::string&),
                      const std::string& media) {
    std::string out = "{\"page\":1,\"total_results\":" + std::to_string(count) + ",\"" + key + "\":[";
    for (std::size_t i = 1; i <= count; ++i) {
        if (i > 1) out.push_back(',');
        out += hit(static_cast<int>(i), media);
    }
    return out + "]}";
}

StockSites::StockSites(std::size_t hits, std::filesystem::path media_folder, AnswerType type)
    : server_(ServerOptions{.scheme = Scheme::Https}), hits_(hits), media_(std::move(media_folder)) {
    // Links carry the server's port, so server_ must be bound before this line.
    const std::string media = base() + "/media";
    // The other answer type changes just the label; the body is still JSON.
    const std::string content_type = type == AnswerType::Json ? "application/json" : "application/octet-stream";
    const auto json = [content_type](std::string body) { return Answer{200, content_type, {}, std::move(body)}; };
    server_.route("GET", "/v1/search",
                  [=, this](const Asked&) { return json(answer_of("photos", hits_, pexels_photo_hit, media)); });
    server_.route("GET", "/videos/search",
                  [=, this](const Asked&) { return json(answer_of("videos", hits_, pexels_video_hit, media)); });
    server_.route("GET", "/api/videos/",
                  [=, this](const Asked&) { return json(answer_of("hits", hits_, pixabay_video_hit, media)); });
    server_.route("GET", "/apiv2/search/text/",
                  [=, this](const Asked&) { return json(answer_of("results", hits_, freesound_hit, media)); });
    // The handler outlives this constructor, so it copies name and type instead of keeping
    // references to them.
    const auto file = [this](const std::string& name, const std::string& type) {
        server_.route("GET", "/media/" + name, [this, name, type](const Asked&) {
            Answer a{200, type, {}, pattern_bytes(4096)};
            // The folder is read at each request. Without a folder, or when the file cannot be
            // opened, the 4096 pattern bytes stay as the body.
            if (!media_.empty()) {
                std::ifstream in(media_ / name, std::ios::binary);
                if (in) a.body.assign(std::istreambuf_iterator<char>(in), {});
            }
            return a;
        });
    };
    // Numbering from 1 matches answer_of. The music files have routes although none of the hit
    // builders links to them.
    for (std::size_t i = 1; i <= hits_; ++i) {
        file(fmt::format("clip-{}.mp4", i), "video/mp4");
        file(fmt::format("pixabay-{}.mp4", i), "video/mp4");
        file(fmt::format("photo-{}.jpg", i), "image/jpeg");
        file(fmt::format("cover-{}.jpg", i), "image/jpeg");
        file(fmt::format("sound-{}.mp3", i), "audio/mpeg");
        file(fmt::format("music-{}.mp3", i), "audio/mpeg");
    }
}

std::string StockSites::base() const { return server_.url(""); }

}  // namespace kavro_net::testing
