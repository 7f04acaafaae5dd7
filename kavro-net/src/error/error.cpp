/*
 * Turns a system error code into a Disk error with its message.
 */
#include "kavro_net/error.h"

namespace kavro_net {

Error disk_error(const std::error_code& ec) { return Error{ErrorCode::Disk, ec.message()}; }

}  // namespace kavro_net
