#include "linux/facilities.hpp"
#include "linux/notifier.hpp"
#include "linux/secret/credential_store_secret.hpp"

namespace qz::desktop::platform::qt {

// The keyring shows the product's name as the label of the stored login.
std::unique_ptr<CredentialStore> make_credential_store() {
    return linux_::secret_service_store(Notifier::kAppName);
}

} // namespace qz::desktop::platform::qt
