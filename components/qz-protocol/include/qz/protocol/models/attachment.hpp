#pragma once
// A message's files: those stored on the server (Attachment, with the storage limit the server
// may put on them) and those a user's desktop offers peer to peer (P2pFile).

#include "qz/protocol/json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace qz::protocol {

// Until when the server keeps an attachment's file, and how often that was extended.
struct AttachmentRetention {
    DateTime expires_at;
    std::uint8_t extensions = 0;

    bool operator==(const AttachmentRetention&) const = default;
};
QZ_JSON_RECORD(AttachmentRetention, "AttachmentRetention",
               QZ_FIELD(expires_at, "expires_at", required),
               QZ_FIELD(extensions, "extensions", required));

// A file stored on the server; also the server's answer to an upload.
struct Attachment {
    Uuid id;
    std::string filename;
    std::string content_type;
    std::uint64_t size = 0;
    std::optional<AttachmentRetention> retention; // none: kept without limit

    bool operator==(const Attachment&) const = default;
};
QZ_JSON_RECORD(Attachment, "Attachment",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(filename, "filename", required),
               QZ_FIELD(content_type, "content_type", required),
               QZ_FIELD(size, "size", required),
               QZ_FIELD(retention, "retention", optional_default_none, omit_when_absent));

// A file offered from its owner's desktop; cloud_attachment_id names the server copy, if any.
struct P2pFile {
    Uuid offer_id;
    std::string filename;
    std::string content_type;
    std::uint64_t size = 0;
    bool withdrawn = false;
    std::optional<Uuid> cloud_attachment_id;

    bool operator==(const P2pFile&) const = default;
};
QZ_JSON_RECORD(P2pFile, "P2pFile",
               QZ_FIELD(offer_id, "offer_id", required),
               QZ_FIELD(filename, "filename", required),
               QZ_FIELD(content_type, "content_type", required),
               QZ_FIELD(size, "size", required),
               QZ_FIELD(withdrawn, "withdrawn", defaulted),
               QZ_FIELD(cloud_attachment_id, "cloud_attachment_id", optional_default_none,
                        omit_when_absent));

} // namespace qz::protocol
