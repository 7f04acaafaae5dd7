#include "kavro_core/credits.h"
#include "kavro_core/stock.h"
#include "kavro_core/weburl.h"

#include "detail/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <unordered_set>

namespace kavro_core::stock {

namespace {

const json::Value* member(const json::Value& v, std::string_view key) {
    const json::Object* o = v.if_object();
    return o ? o->if_contains(key) : nullptr;
}

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '-'; }

// "ai", separators, "generated" with a word start before and a word end after.
bool says_ai_generated(std::string_view tags) {
    constexpr std::string_view GENERATED = "generated";
    for (std::size_t at = tags.find("ai"); at != std::string_view::npos; at = tags.find("ai", at + 1)) {
        if (at > 0 && is_word_char(tags[at - 1])) continue;
        std::size_t i = at + 2;
        while (i < tags.size() && is_separator(tags[i])) ++i;
        if (tags.substr(i, GENERATED.size()) != GENERATED) continue;
        const std::size_t end = i + GENERATED.size();
        if (end == tags.size() || !is_word_char(tags[end])) return true;
    }
    return false;
}

}  // namespace

double n(const json::Value& v, std::string_view key) {
    const json::Value* m = member(v, key);
    if (!m) return 0.0;
    const std::optional<double> x = json::as_number(*m);
    return x && std::isfinite(*x) ? *x : 0.0;
}

std::string s(const json::Value& v, std::string_view key) {
    const json::Value* m = member(v, key);
    if (!m || !m->is_string()) return {};
    return std::string(m->get_string());
}

std::string https(const json::Value& v, std::string_view key) {
    std::string text = s(v, key);
    return text.starts_with("https://") ? text : std::string{};
}

std::string or_text(std::string text, std::string_view fallback) {
    return text.empty() ? std::string(fallback) : std::move(text);
}

std::string plain(std::string_view text) {
    std::string stripped;
    bool inside = false;
    for (const char c : text) {
        if (c == '<') {
            stripped.push_back(' ');
            inside = true;
        } else if (c == '>') {
            if (inside) {
                inside = false;
            } else {
                stripped.push_back('>');
            }
        } else if (!inside) {
            stripped.push_back(c);
        }
    }
    std::string out;
    std::string_view rest = stripped;
    std::size_t i = 0;
    std::size_t word = std::string_view::npos;
    while (i <= rest.size()) {
        const bool end = i == rest.size();
        const detail::Char c = end ? detail::Char{U' ', 1} : detail::char_at(rest, i);
        if (end || detail::is_white(c.cp)) {
            if (word != std::string_view::npos) {
                if (!out.empty()) out.push_back(' ');
                out.append(rest.substr(word, i - word));
                word = std::string_view::npos;
            }
        } else if (word == std::string_view::npos) {
            word = i;
        }
        i += c.len;
    }
    return out;
}

std::optional<Visual> visual(json::Value v) {
    if (!v.is_object()) return std::nullopt;
    json::Read<Visual> read = model::read_visual(std::move(v.get_object()));
    if (!read) return std::nullopt;
    return std::move(*read);
}

bool ai_made(const json::Value& hit) {
    const json::Object* o = hit.if_object();
    if (!o) return false;
    if (json::flag_of(*o, "isAiGenerated")) return true;
    const std::optional<std::string_view> tags = json::str_of(*o, "tags");
    return tags && says_ai_generated(detail::ascii_lower(*tags));
}

bool word_id(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    return std::ranges::all_of(text, [](char c) { return is_word_char(c) || c == '-'; });
}

std::optional<std::string> source_name(const Visual& visual) {
    const std::string source(json::str_of(visual.extra, "source").value_or("pexels"));
    if (source == "local") return std::nullopt;
    if (source == "web") {
        const auto url = weburl::WebUrl::parse(json::str_of(visual.extra, "sourceUrl").value_or(""));
        if (!url) return std::string("the web");
        std::string_view host = url->host;
        while (host.starts_with("www.")) host.remove_prefix(4);
        return std::string(host);
    }
    if (source == "library" && visual.extra.may_hold("library")) {
        if (const json::Value* library = visual.extra.get().if_contains("library")) {
            std::string site;
            if (const json::Object* o = library->if_object()) site = json::str_of(*o, "site").value_or("");
            return "Kavro library · " + credits::library_site_name(site);
        }
    }
    const std::optional<std::string_view> site = credits::site_of(source);
    return std::string(credits::site_name(site.value_or(source)));
}

std::string uri_component(std::string_view text) {
    constexpr std::string_view KEEP = "-_.!~*'()";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || KEEP.find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::vector<Visual> one_from_each(std::vector<std::vector<Visual>> lists) {
    std::size_t longest = 0;
    for (const auto& list : lists) longest = std::max(longest, list.size());
    std::vector<Visual> out;
    std::unordered_set<std::string> seen;
    for (std::size_t r = 0; r < longest; ++r) {
        for (auto& list : lists) {
            if (r >= list.size()) continue;
            if (!seen.insert(list[r].id).second) continue;
            out.push_back(std::move(list[r]));
        }
    }
    return out;
}

std::string footage_file_url(std::string_view api, std::string_view uuid, std::string_view mime) {
    static constexpr std::pair<std::string_view, std::string_view> EXTENSIONS[] = {
        {"image/png", "png"}, {"image/webp", "webp"}, {"video/mp4", "mp4"}, {"video/webm", "webm"},
        {"audio/mp4", "m4a"}, {"audio/mpeg", "mp3"},  {"audio/wav", "wav"},
    };
    std::string_view ext = "jpg";
    for (const auto& [type, e] : EXTENSIONS) {
        if (type == mime) ext = e;
    }
    return fmt::format("{}/v1/footage/{}/file?ext={}", api, uuid, ext);
}

std::optional<std::string> wikimedia_rendition(std::string_view path, std::uint32_t width) {
    constexpr std::string_view PREFIX = "/wikipedia/commons/";
    if (path.size() < 19 || !path.starts_with(PREFIX)) return std::nullopt;
    std::vector<std::string_view> pieces;
    std::string_view rest = path.substr(PREFIX.size());
    for (std::size_t cut = rest.find('/');; cut = rest.find('/')) {
        pieces.push_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    if (pieces.size() != 3) return std::nullopt;
    const auto hex = [](std::string_view t) {
        return std::ranges::all_of(t, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    };
    if (pieces[0].size() != 1 || pieces[1].size() != 2 || !hex(pieces[0]) || !hex(pieces[1])) return std::nullopt;
    const std::string lower = detail::ascii_lower(pieces[2]);
    const bool named = ((lower.ends_with(".jpg") || lower.ends_with(".png")) && lower.size() > 4) ||
                       (lower.ends_with(".jpeg") && lower.size() > 5);
    if (!named) return std::nullopt;
    return fmt::format("https://{}/wikipedia/commons/thumb/{}/{}/{}/{}px-{}", WIKIMEDIA_UPLOAD_HOST, pieces[0],
                       pieces[1], pieces[2], width, pieces[2]);
}

std::string set_params(std::string_view address, const std::vector<Param>& params) {
    std::string_view base = address;
    std::optional<std::string_view> fragment;
    if (const std::size_t hash = address.find('#'); hash != std::string_view::npos) {
        base = address.substr(0, hash);
        fragment = address.substr(hash + 1);
    }
    std::string_view path = base;
    std::string_view query;
    if (const std::size_t q = base.find('?'); q != std::string_view::npos) {
        path = base.substr(0, q);
        query = base.substr(q + 1);
    }
    const auto given = [&](std::string_view name) -> const Param* {
        for (const Param& p : params) {
            if (p.first == name) return &p;
        }
        return nullptr;
    };
    std::vector<std::pair<std::string, std::string>> kept;
    const auto is_kept = [&](std::string_view name) {
        return std::ranges::any_of(kept, [&](const auto& k) { return k.first == name; });
    };
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view segment = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (segment.empty()) continue;
        const std::size_t eq = segment.find('=');
        const std::string_view name = segment.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view{} : segment.substr(eq + 1);
        if (const Param* p = given(name)) {
            if (!is_kept(name)) kept.emplace_back(std::string(name), p->second);
        } else {
            kept.emplace_back(std::string(name), std::string(value));
        }
    }
    for (const Param& p : params) {
        if (!is_kept(p.first)) kept.push_back(p);
    }
    std::string out(path);
    out.push_back('?');
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out.push_back('&');
        out += kept[i].first;
        out.push_back('=');
        out += kept[i].second;
    }
    if (fragment) {
        out.push_back('#');
        out.append(*fragment);
    }
    return out;
}

std::vector<std::string> preview_frames(const json::Value* pictures, std::string_view cover) {
    std::vector<std::pair<double, std::string>> pairs;
    if (pictures && pictures->is_array()) {
        const json::Array& list = pictures->get_array();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json::Object* o = list[i].if_object();
            if (!o) continue;
            const std::optional<std::string_view> picture = json::str_of(*o, "picture");
            if (!picture || !picture->starts_with("https://")) continue;
            const json::Value* nr = o->if_contains("nr");
            const std::optional<double> order = nr ? json::as_number(*nr) : std::nullopt;
            pairs.emplace_back(order.value_or(static_cast<double>(i)), std::string(*picture));
        }
    }
    if (pairs.empty()) {
        if (cover.starts_with("https://")) return {std::string(cover)};
        return {};
    }
    std::ranges::stable_sort(pairs, [](const auto& a, const auto& b) {
        return std::strong_order(a.first, b.first) == std::strong_ordering::less;
    });
    const double count = static_cast<double>(pairs.size());
    std::vector<std::size_t> kept;
    for (const double m : {0.5, 1.5, 2.5}) {
        const double at = std::floor(((count * m) / 3.0 - 0.5) + 0.5);
        const std::size_t pos = static_cast<std::size_t>(std::clamp(at, 0.0, count - 1.0));
        if (std::ranges::find(kept, pos) == kept.end()) kept.push_back(pos);
    }
    std::vector<std::string> out;
    for (const std::size_t pos : kept) out.push_back(pairs[pos].second);
    return out;
}

}  // namespace kavro_core::stock
