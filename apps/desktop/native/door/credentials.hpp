#pragma once
// A scripted credential store: entries in memory, failures switched on per operation, and a
// platform line for every change a user could see in a real keyring (service and account,
// never the secret).
//
//   {"fake":"credentials","entries":[{"service":…,"account":…,"secret":…}]}   sets them all
//   {"fake":"credentials","fail":"store"|"read"|"delete"|"all"|null}          until null
//   {"fake":"credentials","dump":true}   prints {"fake":"credentials","entries":[…]}
// Changes print {"platform":"credential_stored"|"credential_deleted","service":…,"account":…}.

#include "platform/credentials.hpp"

#include "qz/protocol/json/value.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qz::desktop::door {

class Harness;

class FakeCredentials final : public platform::CredentialStore {
public:
    struct Entry {
        std::string service;
        std::string account;
        std::string secret;
        bool operator==(const Entry&) const = default;
    };
    enum class Fail { none, store, read, remove, all };
    using Observer = std::function<void(std::string_view call, std::string_view service,
                                        std::string_view account)>;

    // What a failing operation answers.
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

    // Registers the script under "credentials" and reports changes as platform lines.
    void attach(Harness& harness);
    Result<void, std::string> script(const protocol::json::Value& line);

private:
    bool failing(Fail op) const;

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> entries_;
    Fail fail_ = Fail::none;
    Observer observer_;
    Harness* harness_ = nullptr;
};

} // namespace qz::desktop::door
