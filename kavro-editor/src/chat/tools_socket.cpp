#include "kavro_editor/chat/tools_socket.h"

#include "kavro_os/fs.h"

namespace kavro_editor::chat::tools_socket {

std::string new_token() { return kavro_os::random_hex(16); }

}  // namespace kavro_editor::chat::tools_socket
