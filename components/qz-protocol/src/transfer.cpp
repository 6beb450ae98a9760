#include "qz/protocol/transfer.hpp"

namespace qz::protocol::transfer {

namespace {
// Room for every kind of event but "started", which grows the buffer once.
constexpr std::size_t kCarrierReserve = 128;
} // namespace

const Uuid& transfer_id(const TransferEvent& event) {
    return std::visit([](const auto& e) -> const Uuid& { return e.id; }, event);
}

EventCarrier carry(std::string_view name, const TransferEvent& event) {
    EventCarrier out{std::string(name), {}};
    out.payload.reserve(kCarrierReserve);
    json::write(out.payload, event);
    return out;
}

} // namespace qz::protocol::transfer
