// Whatever an outside application writes on the MCP socket: the bytes read as lines with a small bound, each line
// handled as a JSON-RPC message (AI connections off, so that nothing waits for a UI thread), and the application
// names tidied; each line answered too as a relayed message from an assistant on the web, and read once more in
// place as a connection reads it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kavro_editor/mcp/hub.h"
#include "kavro_editor/mcp/protocol.h"
#include "kavro_editor/mcp/web_link.h"
#include "kavro_os/unix_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kavro_editor::mcp::Shared shared;  // off: tool calls are answered at once with the switched-off text
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)kavro_editor::mcp::protocol::tidy_name(text);
    (void)kavro_editor::mcp::web_link::client_name(text);

    const int fd = ::memfd_create("jsonrpc-line", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::lseek(fd, 0, SEEK_SET) == 0) {
        kavro_os::unix_socket::LineReader lines(fd, 4096);
        std::string line;
        std::string app;
        for (;;) {
            const auto status = lines.next(line);
            if (status == kavro_os::unix_socket::LineReader::Status::TooLong) {
                continue;
            }
            if (status != kavro_os::unix_socket::LineReader::Status::Line) {
                break;
            }
            (void)kavro_editor::mcp::protocol::handle(line, app, shared);
            (void)kavro_editor::mcp::web_link::response_to(line, app, shared);
        }
    }
    // Read again in place, as a connection reads, giving back the room of each line before the next.
    if (::lseek(fd, 0, SEEK_SET) == 0) {
        kavro_os::unix_socket::LineReader lines(fd, 4096);
        std::string_view line;
        std::string app;
        for (auto status = lines.next_view(line); status == kavro_os::unix_socket::LineReader::Status::Line ||
                                                  status == kavro_os::unix_socket::LineReader::Status::TooLong;
             status = lines.next_view(line)) {
            if (status == kavro_os::unix_socket::LineReader::Status::Line) {
                (void)kavro_editor::mcp::protocol::handle(line, app, shared);
            }
            lines.release();
        }
    }
    ::close(fd);
    return 0;
}
