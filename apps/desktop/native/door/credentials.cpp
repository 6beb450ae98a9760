/*
 * Keeps credentials in a map behind a mutex and lets a script line fill it, make operations fail
 * or print its contents. Store, read and remove first ask whether their operation is set to fail,
 * then touch the map. Successful stores and removals are reported to one observer, which attach()
 * points at the harness. The observer runs after the mutex is released, so it may call back into
 * the store.
 */
#include "door/credentials.hpp"

#include "door/harness.hpp"

namespace qz::desktop::door {

namespace json = protocol::json;

namespace {
// Makes owned strings, since the map outlives the views passed in. Pairs compare by service first,
// then account, which gives entries() its order.
std::pair<std::string, std::string> key(std::string_view service, std::string_view account) {
    return {std::string(service), std::string(account)};
}
} // namespace

// Reads fail_ without locking, so the caller must hold mutex_.
bool FakeCredentials::failing(Fail op) const { return fail_ == Fail::all || fail_ == op; }

Result<void, std::string> FakeCredentials::set(std::string_view service, std::string_view account,
                                               std::string_view secret) {
    Observer observer;
    {
        std::lock_guard lock(mutex_);
        if (failing(Fail::store))
            return unexpected(std::string(kUnavailable));
        // Overwrites an existing secret. Storing the same secret again still counts as a change
        // and is reported.
        entries_[key(service, account)] = std::string(secret);
        // The copy stays callable even if on_change replaces the observer once the lock is gone.
        observer = observer_;
    }
    if (observer)
        observer("credential_stored", service, account);
    return {};
}

// There are three outcomes: an error when reads are set to fail, an empty optional when there is
// no such entry, and otherwise a copy of the secret.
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
        // Removing an entry that does not exist answers false, not an error, and reports nothing.
        if (entries_.erase(key(service, account)) == 0)
            return false;
        observer = observer_;
    }
    if (observer)
        observer("credential_deleted", service, account);
    return true;
}

// Replaces the whole content. Of two entries with the same service and account the later one wins.
// The observer is not called, so scripted setup prints no change lines.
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

// Both closures refer to objects they do not own: the harness needs this store alive when it runs
// the script, and the store needs the harness alive when it reports. There is one observer slot,
// so a later on_change ends the platform lines.
void FakeCredentials::attach(Harness& harness) {
    harness_ = &harness;
    harness.add("credentials", [this](const json::Value& line) { return script(line); });
    on_change([&harness](std::string_view call, std::string_view service, std::string_view account) {
        harness.platform_line(call, {{"service", json_string(service)},
                                     {"account", json_string(account)}});
    });
}

Result<void, std::string> FakeCredentials::script(const json::Value& line) {
    if (const auto* entries = line.find("entries")) {
        if (!entries->is_array())
            return unexpected(std::string("credentials: entries must be a list"));
        // The list is checked in full before it is stored, so a bad entry leaves the store
        // untouched. A bad "fail" further down comes too late for that: the new entries then stay.
        std::vector<Entry> list;
        for (const auto& e : entries->as_array()) {
            const auto* s = e.find("service");
            const auto* a = e.find("account");
            const auto* x = e.find("secret");
            if (!s || !a || !x || !s->is_string() || !a->is_string() || !x->is_string())
                return unexpected(std::string("credentials: an entry needs service, account, secret"));
            list.push_back({s->as_string(), a->as_string(), x->as_string()});
        }
        set_entries(std::move(list));
    }
    if (const auto* f = line.find("fail")) {
        // The script's word "delete" stands for Fail::remove; the other words match their
        // enumerators.
        static const std::map<std::string, Fail, std::less<>> kFails = {
            {"store", Fail::store}, {"read", Fail::read}, {"delete", Fail::remove},
            {"all", Fail::all}};
        if (f->is_null()) {
            set_fail(Fail::none);
        } else {
            // A value that is not a string takes the same error path as an unknown word.
            const auto it = f->is_string() ? kFails.find(f->as_string()) : kFails.end();
            if (it == kFails.end())
                return unexpected(std::string("credentials: fail is store, read, delete, all or null"));
            set_fail(it->second);
        }
    }
    // Comes last, so a dump shows entries set by the same line. Without an attached harness it
    // prints nothing and still succeeds.
    if (const auto* d = line.find("dump"); d && d->kind() == json::Value::Kind::boolean &&
                                           d->as_bool() && harness_) {
        std::string out = "{\"fake\":\"credentials\",\"entries\":[";
        bool first = true;
        // entries() locks and returns a copy, so the text is built and printed without holding the
        // mutex.
        for (const auto& e : entries()) {
            if (!first)
                out += ',';
            first = false;
            out += "{\"service\":" + json_string(e.service) + ",\"account\":" +
                   json_string(e.account) + ",\"secret\":" + json_string(e.secret) + "}";
        }
        out += "]}";
        harness_->line(out);
    }
    return {};
}

} // namespace qz::desktop::door
