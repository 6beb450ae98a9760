// Client frames: "op" first, then the operation's members.
#include "qz/protocol/gateway_frames.hpp"

namespace qz::protocol::gateway {

namespace {
// In the order of ClientFrame::Variant.
constexpr std::string_view kOps[] = {"identify", "heartbeat", "idle", "typing", "signal"};
static_assert(std::size(kOps) == std::variant_size_v<ClientFrame::Variant>);
} // namespace

void qz_json_write(std::string& out, const ClientFrame& frame) {
    out.append("{\"op\":");
    json::write_string(out, kOps[frame.value.index()]);
    std::visit([&out](const auto& members) { json::write_fields(out, members, false); },
               frame.value);
    out.push_back('}');
}

std::string write_client_frame(const ClientFrame& frame) {
    return json::to_json(frame);
}

} // namespace qz::protocol::gateway
