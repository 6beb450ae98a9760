/*
 * Decides whether a shared file can be offered again, turns file dialog entries into local paths,
 * and reads or trims a list of offers. The functions keep no state between calls and work on what
 * the caller passes in; remove_offer alone changes its argument.
 */
#include "commands/records.hpp"

#include "files/offers.hpp"
#include "qz/protocol/text.hpp"

#include <algorithm>

namespace qz::desktop::commands {

bool RestartTarget::reusable(const client::p2p::SharedFile& entry) const {
    if (!entry.upload)
        return false;
    const auto& at = *entry.upload;
    if (at.channel_id != channel_id || at.thread_id != thread_id ||
        at.also_in_channel != also_in_channel || entry.filename != file.filename ||
        entry.size != file.size)
        return false;
    // Asked last, so an entry whose recorded place, name or size differs is refused before the
    // source is checked.
    return files::source_unchanged(entry);
}

namespace {

// The local path of a "file:" address (empty host or "localhost"), or nothing.
std::optional<std::string> file_url_path(std::string_view s) {
    s.remove_prefix(7); // "file://"
    // Nine characters go, not ten, so the slash stays: "localhost/a" becomes "/a". Any other host
    // fails the next test.
    if (s.starts_with("localhost/"))
        s.remove_prefix(9);
    if (!s.starts_with('/'))
        return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            path += s[i];
            continue;
        }
        // In "/a%4" the sign is at 2 and the size is 4, so 2 + 2 >= 4 refuses the whole address.
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = protocol::text::hex_value(s[i + 1]),
                  lo = protocol::text::hex_value(s[i + 2]);
        // "%00" is refused too, since a NUL byte would end the path early in system calls.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return std::nullopt;
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return path;
}

} // namespace

std::vector<std::filesystem::path> local_paths(const std::vector<std::string>& entries) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : entries) {
        if (e.starts_with("file://")) {
            if (auto p = file_url_path(e))
                out.emplace_back(std::move(*p));
        } else if (e.starts_with('/')) {
            out.emplace_back(e);
        }
    }
    return out;
}

std::vector<protocol::Uuid> offer_ids(const client::p2p::OfferList& list) {
    std::vector<protocol::Uuid> out;
    out.reserve(list.size());
    for (const auto& [id, file] : list)
        out.push_back(id);
    return out;
}

void remove_offer(client::p2p::OfferList& list, const protocol::Uuid& offer) {
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == offer; }),
        list.end());
}

} // namespace qz::desktop::commands
