#include "qz/protocol/version.hpp"

namespace qz::protocol {
// The version lives in the header; this unit gives the library its first object file.
static_assert(!kVersion.empty());
} // namespace qz::protocol
