#pragma once
// The system credential store (a keychain): one secret per (service, account). Never falls
// back to a file in the clear. Blocking: call from the runtime's pool for blocking work.

#include "qz/protocol/result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qz::desktop::platform {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Empty: no such entry. Error: the store is unavailable (its text).
    virtual qz::Result<std::optional<std::string>, std::string> get(std::string_view service,
                                                                    std::string_view account) = 0;
    virtual qz::Result<void, std::string> set(std::string_view service, std::string_view account,
                                              std::string_view secret) = 0;
    // false: there was no such entry (not an error).
    virtual qz::Result<bool, std::string> remove(std::string_view service,
                                                 std::string_view account) = 0;
};

} // namespace qz::desktop::platform
