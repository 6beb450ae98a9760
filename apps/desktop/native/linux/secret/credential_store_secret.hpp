#pragma once
// The Secret Service (freedesktop keyring) as the credential store, through libsecret: items in
// the default collection carrying exactly the attributes "service" and "account". Every call is
// cut off after a time limit, so a keyring that waits for an unlock prompt nobody answers
// counts as unavailable instead of hanging the sign-in.

#include "platform/credentials.hpp"

#include <chrono>
#include <memory>
#include <string>

namespace qz::desktop::platform::linux_ {

inline constexpr std::chrono::seconds kSecretServiceTimeout{10};

// `label` is the item label the keyring shows (the product name).
std::unique_ptr<CredentialStore>
secret_service_store(std::string label,
                     std::chrono::milliseconds timeout = kSecretServiceTimeout);

} // namespace qz::desktop::platform::linux_
