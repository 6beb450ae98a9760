#include "platform/linux/facilities.hpp"

namespace qz::desktop::platform::qt {
namespace {

class UnbuiltCredentials final : public CredentialStore {
public:
    qz::Result<std::optional<std::string>, std::string> get(std::string_view,
                                                            std::string_view) override {
        return qz::unexpected(unbuilt("the credential store"));
    }
    qz::Result<void, std::string> set(std::string_view, std::string_view,
                                      std::string_view) override {
        return qz::unexpected(unbuilt("the credential store"));
    }
    qz::Result<bool, std::string> remove(std::string_view, std::string_view) override {
        return qz::unexpected(unbuilt("the credential store"));
    }
};

} // namespace

std::unique_ptr<CredentialStore> make_credential_store() {
    return std::make_unique<UnbuiltCredentials>();
}

} // namespace qz::desktop::platform::qt
