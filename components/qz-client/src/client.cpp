#include "qz/protocol/version.hpp"

namespace qz::client {
// The client core's areas are added file by file; this unit anchors the library target.
static_assert(qz::protocol::kVersion.size() > 0);
} // namespace qz::client
