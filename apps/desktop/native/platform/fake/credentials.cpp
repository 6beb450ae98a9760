#include "platform/fake/credentials.hpp"

namespace qz::desktop::platform::fake {

namespace {
std::pair<std::string, std::string> key(std::string_view service, std::string_view account) {
    return {std::string(service), std::string(account)};
}
} // namespace

bool FakeCredentials::failing(Fail op) const { return fail_ == Fail::all || fail_ == op; }

Result<void, std::string> FakeCredentials::set(std::string_view service, std::string_view account,
                                               std::string_view secret) {
    Observer observer;
    {
        std::lock_guard lock(mutex_);
        if (failing(Fail::store))
            return unexpected(std::string(kUnavailable));
        entries_[key(service, account)] = std::string(secret);
        observer = observer_;
    }
    if (observer)
        observer("credential_stored", service, account);
    return {};
}

Result<std::optional<std::string>, std::string> FakeCredentials::get(std::string_view service,
                                                                    std::string_view account) {
    std::lock_guard lock(mutex_);
    if (failing(Fail::read))
        return unexpected(std::string(kUnavailable));
    auto it = entries_.find(key(service, account));
    if (it == entries_.end())
        return std::optional<std::string>{};
    return std::optional<std::string>(it->second);
}

Result<bool, std::string> FakeCredentials::remove(std::string_view service,
                                                  std::string_view account) {
    Observer observer;
    {
        std::lock_guard lock(mutex_);
        if (failing(Fail::remove))
            return unexpected(std::string(kUnavailable));
        if (entries_.erase(key(service, account)) == 0)
            return false;
        observer = observer_;
    }
    if (observer)
        observer("credential_deleted", service, account);
    return true;
}

void FakeCredentials::set_entries(std::vector<Entry> entries) {
    std::lock_guard lock(mutex_);
    entries_.clear();
    for (auto& e : entries)
        entries_[key(e.service, e.account)] = std::move(e.secret);
}

std::vector<FakeCredentials::Entry> FakeCredentials::entries() const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    for (const auto& [k, secret] : entries_)
        out.push_back({k.first, k.second, secret});
    return out;
}

void FakeCredentials::set_fail(Fail fail) {
    std::lock_guard lock(mutex_);
    fail_ = fail;
}

void FakeCredentials::on_change(Observer observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

} // namespace qz::desktop::platform::fake
