#pragma once
// The file registry: files the user picked, dropped or pasted, known to the page by token,
// and the program's transfers. Thread-safe.

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/transfer.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qz::desktop {

// A registered file as the page sees it.
struct PickedFile {
    protocol::Uuid token;
    std::string name;
    std::uint64_t size = 0;
    std::string content_type;
    bool operator==(const PickedFile&) const = default;
};
QZ_JSON_RECORD(PickedFile, "PickedFile",
               QZ_FIELD(token, "token", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(size, "size", required),
               QZ_FIELD(content_type, "content_type", required));

class Files {
public:
    // Registers the regular files among `paths` (following links; folders and vanished paths
    // are skipped), in order, each under a new token.
    std::vector<PickedFile> register_files(const std::vector<std::filesystem::path>& paths);

    // The local path of a finished download, or nothing.
    std::optional<std::filesystem::path> downloaded_path(const protocol::Uuid& transfer) const;

    // Forgets every file and transfer.
    void clear();

    // A transfer event for the page ("transfer://event"). The transfer issue builds the
    // bookkeeping behind it; until then events go nowhere. Any thread.
    void emit(protocol::transfer::TransferEvent event) { (void)event; }
    // Forgets the cached previews, so no picture reaches another user without the server's
    // check. The preview issue builds the cache; until then there is nothing to forget.
    void forget_previews() {}

private:
    struct Entry {
        std::filesystem::path path;
        PickedFile file;
    };
    mutable std::mutex mutex_;
    std::map<protocol::Uuid, Entry> picked_;
};

} // namespace qz::desktop
