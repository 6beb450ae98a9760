#pragma once
// The login this computer remembers between runs: the last server address used for a sign-in
// ("last_server") and, with automatic login, the server address and access token as one
// credential-store entry, named by the 16 bytes of "session.id". The token never touches a
// file. All functions block on the file system and the credential store (callers run them on
// the blocking pool); they take no lock and may run from any thread.

#include "platform/credentials.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qz::desktop::session {

// The one text of every credential-store failure.
inline constexpr std::string_view kVaultUnavailable =
    "automatic login credential store unavailable";

inline constexpr std::string_view kSessionIdFile = "session.id";
inline constexpr std::string_view kLastServerFile = "last_server";
// Left by older versions; removed on sight, never written.
inline constexpr std::string_view kLegacySessionFile = "session.json";

// A failure of this module: the message is what callers log (a file error keeps the system's
// text; a credential-store failure is kVaultUnavailable).
struct LoginError {
    std::string message;
};

// The automatic login's secret: written compactly, keys in this order.
struct StoredSession {
    std::string server_url;
    std::string token;

    bool operator==(const StoredSession&) const = default;
};
QZ_JSON_RECORD(StoredSession, "StoredSession",
               QZ_FIELD(server_url, "server_url", required),
               QZ_FIELD(token, "token", required));

// Where the stored login lives: the configuration folder (or the text of why the shell cannot
// name it), the credential store (none: every call is unavailable) and the service name of
// its entries (the bundle identifier).
struct LoginPlace {
    Result<std::filesystem::path, std::string> folder;
    platform::CredentialStore* store = nullptr;
    std::string service;
};

// One credential-store entry, formed without touching the store.
class Credential {
public:
    Credential(platform::CredentialStore& store, std::string service, std::string account)
        : store_(&store), service_(std::move(service)), account_(std::move(account)) {}

    Result<void, std::string> set(std::string_view secret) const;
    // Empty: no such entry.
    Result<std::optional<std::string>, std::string> get() const;
    // false: there was no such entry.
    Result<bool, std::string> remove() const;
    const std::string& account() const { return account_; }

private:
    platform::CredentialStore* store_;
    std::string service_;
    std::string account_;
};

Result<void, LoginError> save_login(const LoginPlace& place, std::string_view server_url,
                                    std::string token, bool auto_login);
Result<std::optional<StoredSession>, LoginError> load_stored(const LoginPlace& place);
Result<void, LoginError> clear_stored(const LoginPlace& place);
// The stored text exactly as written; none for any failure.
std::optional<std::string> last_server(const LoginPlace& place);

Result<void, LoginError> clear_in(const LoginPlace& place, const std::filesystem::path& folder);
Result<std::optional<protocol::Uuid>, LoginError> saved_id(const std::filesystem::path& folder);
Result<Credential, LoginError> credential(const LoginPlace& place, const protocol::Uuid& id);
// The store's own text is dropped: it may say more about the keyring than the user needs.
LoginError vault_error(std::string_view store_error);
// A file that does not exist counts as removed.
Result<void, LoginError> remove_session(const std::filesystem::path& path);

// Writes a file only its owner may read and write (0600): parents are created, the bytes go to
// a temporary file beside it that is then renamed into place, so a reader never sees a partial
// file and an existing file with wider rights is replaced by a private one.
Result<void, LoginError> write_private(const std::filesystem::path& path,
                                       std::span<const std::uint8_t> bytes);
Result<void, LoginError> write_private(const std::filesystem::path& path, std::string_view text);

} // namespace qz::desktop::session
