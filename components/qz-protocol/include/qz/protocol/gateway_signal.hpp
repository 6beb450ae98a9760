#pragma once
// The signalling record two desktop clients exchange through the server: session descriptions
// and ICE candidates of a direct transfer, its move to the server relay, and the upload of an
// offered file through the server ("cloud_" signals). One JSON object tagged by "type"; the
// tag may stand anywhere among the keys, and the array form is [tag, fields...].
//
//     json::write(out, RtcSignal{rtc::Offer{sdp}});   // {"type":"offer","sdp":"..."}
//     json::from_captured<RtcSignal>(value);          // fields of a signal are read held back

#include "qz/protocol/gateway_enums.hpp"
#include "qz/protocol/models/attachment.hpp"

#include <optional>
#include <string>
#include <variant>

namespace qz::protocol::gateway {

namespace rtc {

// Asks the owner of a file offer for a direct transfer of that file.
struct Request {
    Uuid offer_id;
    bool operator==(const Request&) const = default;
};
QZ_JSON_RECORD_AS(Request, "struct variant RtcSignal::Request",
                  QZ_FIELD(offer_id, "offer_id", required));

struct Offer {
    std::string sdp;
    bool operator==(const Offer&) const = default;
};
QZ_JSON_RECORD_AS(Offer, "struct variant RtcSignal::Offer", QZ_FIELD(sdp, "sdp", required));

struct Answer {
    std::string sdp;
    bool operator==(const Answer&) const = default;
};
QZ_JSON_RECORD_AS(Answer, "struct variant RtcSignal::Answer", QZ_FIELD(sdp, "sdp", required));

// One local ICE candidate (the username fragment is not carried).
struct Candidate {
    std::string candidate;
    std::optional<std::string> sdp_mid;
    std::optional<std::uint16_t> sdp_mline_index;
    bool operator==(const Candidate&) const = default;
};
QZ_JSON_RECORD_AS(Candidate, "struct variant RtcSignal::Candidate",
                  QZ_FIELD(candidate, "candidate", required),
                  QZ_FIELD(sdp_mid, "sdp_mid", optional),
                  QZ_FIELD(sdp_mline_index, "sdp_mline_index", optional));

struct Reject {
    RejectReason reason = RejectReason::offline;
    bool operator==(const Reject&) const = default;
};
QZ_JSON_RECORD_AS(Reject, "struct variant RtcSignal::Reject", QZ_FIELD(reason, "reason", required));

// Abandons a transfer, or withdraws a "cloud_request".
struct Cancel {
    bool operator==(const Cancel&) const = default;
};
constexpr auto qz_json_record(json::Tag<Cancel>) {
    return json::record<Cancel>("struct variant RtcSignal::Cancel");
}

// The transfer goes on through the server relay.
struct Relay {
    bool operator==(const Relay&) const = default;
};
constexpr auto qz_json_record(json::Tag<Relay>) {
    return json::record<Relay>("struct variant RtcSignal::Relay");
}

// Asks the owner to upload the offered file through the server.
struct CloudRequest {
    Uuid offer_id;
    bool operator==(const CloudRequest&) const = default;
};
QZ_JSON_RECORD_AS(CloudRequest, "struct variant RtcSignal::CloudRequest",
                  QZ_FIELD(offer_id, "offer_id", required));

struct CloudProgress {
    std::uint64_t bytes = 0; // uploaded so far
    bool operator==(const CloudProgress&) const = default;
};
QZ_JSON_RECORD_AS(CloudProgress, "struct variant RtcSignal::CloudProgress",
                  QZ_FIELD(bytes, "bytes", required));

// The upload is complete; the requester downloads the attachment.
struct CloudReady {
    Attachment attachment;
    bool operator==(const CloudReady&) const = default;
};
QZ_JSON_RECORD_AS(CloudReady, "struct variant RtcSignal::CloudReady",
                  QZ_FIELD(attachment, "attachment", required));

struct CloudFailed {
    std::string message; // for the requester
    bool operator==(const CloudFailed&) const = default;
};
QZ_JSON_RECORD_AS(CloudFailed, "struct variant RtcSignal::CloudFailed",
                  QZ_FIELD(message, "message", required));

} // namespace rtc

using RtcSignal = std::variant<rtc::Request, rtc::Offer, rtc::Answer, rtc::Candidate, rtc::Reject,
                               rtc::Cancel, rtc::Relay, rtc::CloudRequest, rtc::CloudProgress,
                               rtc::CloudReady, rtc::CloudFailed>;

namespace rtc {
// Found through the alternatives' namespace.
QZ_JSON_INTERNALLY_TAGGED(RtcSignal, "RtcSignal", "type", "request", "offer", "answer", "candidate",
                          "reject", "cancel", "relay", "cloud_request", "cloud_progress",
                          "cloud_ready", "cloud_failed");
} // namespace rtc

} // namespace qz::protocol::gateway
