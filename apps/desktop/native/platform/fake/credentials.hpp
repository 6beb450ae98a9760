#pragma once
// A scripted credential store for tests and the headless door: entries in memory, failures
// switched on per operation, and a report of every change a user could see in a real keyring
// (service and account only, never the secret).

#include "platform/credentials.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::desktop::platform::fake {

class FakeCredentials final : public CredentialStore {
public:
    struct Entry {
        std::string service;
        std::string account;
        std::string secret;
        bool operator==(const Entry&) const = default;
    };
    // Which operations fail until switched off again.
    enum class Fail { none, store, read, remove, all };
    // A change: "credential_stored" or "credential_deleted", with service and account.
    using Observer = std::function<void(std::string_view call, std::string_view service,
                                        std::string_view account)>;

    // A failing operation answers kUnavailable.
    static constexpr std::string_view kUnavailable = "credential store unavailable (scripted)";

    Result<std::optional<std::string>, std::string> get(std::string_view service,
                                                        std::string_view account) override;
    Result<void, std::string> set(std::string_view service, std::string_view account,
                                  std::string_view secret) override;
    Result<bool, std::string> remove(std::string_view service, std::string_view account) override;

    void set_entries(std::vector<Entry> entries);
    std::vector<Entry> entries() const; // ordered by service, then account
    void set_fail(Fail fail);
    void on_change(Observer observer);

private:
    bool failing(Fail op) const;

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> entries_;
    Fail fail_ = Fail::none;
    Observer observer_;
};

} // namespace qz::desktop::platform::fake
