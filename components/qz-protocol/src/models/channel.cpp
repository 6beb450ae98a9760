// The one compiled copy of the channel records' readers and writers.
#include "qz/protocol/models/channel.hpp"

namespace qz::protocol::json {
QZ_CHANNEL_ALL_ENTRY_POINTS_();
} // namespace qz::protocol::json
