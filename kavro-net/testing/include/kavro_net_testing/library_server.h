// A loopback stand-in for the library endpoints of the maker's server, added to a `TestServer`: the index, the
// items with their content, payloads and preview pictures, and the use reports it was sent. A test changes what it
// serves at any time and queues answers in front of the server's own (a 429, a 500, a cut payload).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kavro_net_testing/test_server.h"

namespace kavro_net::testing {

/// One item as the server keeps it: its listing fields as JSON text (an object), its content object as JSON text,
/// and its payload bytes.
struct ServedItem {
    std::string listing;
    std::string data = "{}";
    std::optional<std::string> payload{};
};

class LibraryServer {
  public:
    /// Adds the library routes to `server`, which must outlive this.
    explicit LibraryServer(TestServer& server);

    /// The item id of number `n`: "00000000-0000-4000-8000-" and `n` in twelve digits.
    [[nodiscard]] static std::string id_of(std::uint64_t n);
    /// The listing fields of an item: id, kind, name, group "g", version; with a payload, its "file" (type,
    /// bytes, digest of `payload`); with a preview number, "preview".
    [[nodiscard]] static std::string listing(const std::string& id, const std::string& kind, std::uint64_t version,
                                             const std::optional<std::string>& payload = std::nullopt,
                                             std::optional<std::uint64_t> preview = std::nullopt);

    /// Serves the item (replacing one of the same id); its payload is served at "/v1/library/{id}/file".
    void put(const std::string& id, ServedItem item);
    /// While held, requests for items and payloads wait (the index and pictures are still served); release before
    /// the server ends.
    void hold(bool held);
    /// Serves an index of the given listings exactly as given, in place of the items' own (none: the items').
    void set_index(std::optional<std::string> index_json);
    /// Serves a picture for the item: "version" and the bytes as base64.
    void set_picture(const std::string& id, std::uint64_t version, const std::string& bytes);
    /// The next request of `path` gets this answer instead of the server's own.
    void queue(const std::string& path, Answer answer);

    /// The requests of `path` so far, in order.
    [[nodiscard]] std::vector<Asked> asked(const std::string& path) const;
    [[nodiscard]] std::size_t count(const std::string& path) const { return asked(path).size(); }

  private:
    struct State;
    std::shared_ptr<State> state_;
    TestServer& server_;
};

}  // namespace kavro_net::testing
