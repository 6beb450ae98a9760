// event and frame: the gateway's server events and client frames; the gateway records for
// `record`.
#include "probe.hpp"
#include "qz/protocol/gateway.hpp"
#include "records.hpp"

#include <iostream>

namespace qz::probe {
namespace {

using namespace qz::protocol;
using gateway::ClientFrame;

// These objects exist for the effect of their constructors at program start. The quoted text is
// the type name given on the command line; the variable names matter only within this file.
const RecordRegistrar<gateway::RtcSignal> rtc_signal{"RtcSignal"};
const RecordRegistrar<gateway::ReadyPayload> ready_payload{"ReadyPayload"};
const RecordRegistrar<gateway::DeviceMap> device_map{"DeviceMap"};
const RecordRegistrar<gateway::ClientDevice> client_device{"ClientDevice"};
const RecordRegistrar<gateway::DmCallStatus> dm_call_status{"DmCallStatus"};
const RecordRegistrar<gateway::NotifyReason> notify_reason{"NotifyReason"};
const RecordRegistrar<gateway::RejectReason> reject_reason{"RejectReason"};

const Registrar event{"event",
                      "text|bytes — reads stdin as one server event frame and prints it written "
                      "back",
                      [](Args args) {
                          // Checked before stdin is read, so a wrong call fails at once and does
                          // not wait for input.
                          if (args.size() != 1 || (args[0] != "text" && args[0] != "bytes"))
                              return usage("event");
                          const std::string input = read_stdin();
                          // The two modes enter through different readers, from_bytes for raw
                          // bytes and read_server_event for text, but give the same result type,
                          // so the error check and the writing below serve both.
                          auto ev = args[0] == "bytes"
                                        ? json::from_bytes<gateway::ServerEvent>(input)
                                        : gateway::read_server_event(input);
                          if (!ev)
                              return fail(ev.error().to_string());
                          // Writes the parsed event, not the input, so a difference between the
                          // two shows what reading and writing changed.
                          std::cout << gateway::write_server_event(*ev) << '\n';
                          return int{kOk};
                      }};

// The operation's members as one JSON object, read by the members' own table.
template <class M> Result<ClientFrame, std::string> members(std::string_view arg) {
    auto doc = json::Document::parse(arg);
    if (!doc)
        return unexpected(doc.error().to_string());
    auto m = json::from_parsed<M>(*doc);
    if (!m)
        return unexpected(m.error().to_string());
    // Wraps the members in the frame type, which lets frame_from return one type for all
    // operations.
    return ClientFrame{std::move(*m)};
}

// Maps the operation's name to the member type to read. The match is exact and case-sensitive, so
// "Typing" is an unknown operation. A new operation needs a branch here and a mention in the usage
// text below.
Result<ClientFrame, std::string> frame_from(std::string_view op, std::string_view arg) {
    if (op == "identify")
        return members<ClientFrame::Identify>(arg);
    if (op == "heartbeat")
        return members<ClientFrame::Heartbeat>(arg);
    if (op == "idle")
        return members<ClientFrame::Idle>(arg);
    if (op == "typing")
        return members<ClientFrame::Typing>(arg);
    if (op == "signal")
        return members<ClientFrame::Signal>(arg);
    // Reported through fail together with the name, not as a usage error.
    return unexpected("unknown operation " + std::string(op));
}

const Registrar frame{
    "frame",
    "<op> [<members>] — writes the client frame <op> (identify, heartbeat, idle, typing, "
    "signal); <members> is one JSON object of the operation's members, e.g. frame typing "
    "'{\"channel_id\":\"<uuid>\"}', frame signal '{\"to\":\"<uuid>\",\"transfer_id\":\"<uuid>\","
    "\"signal\":{\"type\":\"cancel\"}}'; omitted: {}",
    [](Args args) {
        if (args.empty() || args.size() > 2)
            return usage("frame");
        // With the members left out, "{}" takes their place, so frame idle and frame idle '{}' go
        // the same way through members().
        auto f = frame_from(args[0], args.size() == 2 ? args[1] : std::string_view("{}"));
        if (!f)
            return fail(f.error());
        std::cout << gateway::write_client_frame(*f) << '\n';
        return int{kOk};
    }};

} // namespace
} // namespace qz::probe
