#include "alerts/texts.hpp"
#include "platform/linux/facilities.hpp"
#include "platform/linux/secret/credential_store_secret.hpp"

namespace qz::desktop::platform::qt {

// The stored automatic login lives in the desktop's keyring, labelled with the product name.
std::unique_ptr<CredentialStore> make_credential_store() {
    return linux_::secret_service_store(std::string(alerts::texts::kProduct));
}

} // namespace qz::desktop::platform::qt
