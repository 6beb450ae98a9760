#pragma once
// The system credential store: secrets kept by the desktop's keyring under a (service,
// account) pair. The stored automatic login is its only user. Implementations block the
// calling thread (callers run them on the blocking pool) and are safe from any thread.

#include "qz/protocol/result.hpp"

#include <string>
#include <string_view>

namespace qz::desktop::platform {

enum class CredentialFault {
    missing,     // no entry under that pair (read and remove only)
    unavailable, // no store, a locked one, a refused or timed-out call
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Creates or replaces the entry.
    virtual Result<void, CredentialFault> store(std::string_view service, std::string_view account,
                                                std::string_view secret) = 0;
    // The entry's secret as stored (bytes; not necessarily UTF-8).
    virtual Result<std::string, CredentialFault> read(std::string_view service,
                                                      std::string_view account) = 0;
    virtual Result<void, CredentialFault> remove(std::string_view service,
                                                 std::string_view account) = 0;
};

} // namespace qz::desktop::platform
