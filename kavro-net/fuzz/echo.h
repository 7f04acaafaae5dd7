// A transport for fuzz targets that answers every request with the same bytes, as a 200 JSON reply.
#pragma once

#include "kavro_net/http.h"

#include <string>
#include <utility>

namespace kavro_net_fuzz {

class Echo final : public kavro_net::http::Http {
  public:
    explicit Echo(std::string body) : body_(std::move(body)) {}
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> send(kavro_net::http::HttpRequest,
                                                                 std::stop_token) override {
        return kavro_net::http::HttpReply{200, "application/json", std::nullopt, body_};
    }
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> download(kavro_net::http::HttpRequest,
                                                                     const std::filesystem::path&, std::uint64_t,
                                                                     std::stop_token) override {
        return tl::make_unexpected(kavro_net::http::Unreachable{});
    }

  private:
    std::string body_;
};

}  // namespace kavro_net_fuzz
