#include "platform/linux/credential_store_secret.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qz::desktop::platform::linux_ {

namespace {

// No schema: libsecret would add an "xdg:schema" attribute, and the items carry exactly the two
// attributes below.
GHashTable* attributes(std::string_view service, std::string_view account) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strndup(service.data(), service.size()));
    g_hash_table_insert(table, g_strdup("account"), g_strndup(account.data(), account.size()));
    return table;
}

// Runs `call` with a cancellable that a watchdog cancels once `limit` has passed.
template <class F> auto with_deadline(std::chrono::milliseconds limit, F call) {
    GCancellable* cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!done_cv.wait_for(lock, limit, [&] { return done; }))
            g_cancellable_cancel(cancellable);
    });
    auto result = call(cancellable);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    done_cv.notify_all();
    watchdog.join();
    g_object_unref(cancellable);
    return result;
}

class SecretServiceStore final : public CredentialStore {
public:
    SecretServiceStore(std::string label, std::chrono::milliseconds timeout)
        : label_(std::move(label)), timeout_(timeout) {}

    Result<void, CredentialFault> store(std::string_view service, std::string_view account,
                                        std::string_view secret) override {
        const std::string text(secret);
        GHashTable* attrs = attributes(service, account);
        GError* error = nullptr;
        const gboolean ok = with_deadline(timeout_, [&](GCancellable* c) {
            return secret_password_storev_sync(nullptr, attrs, SECRET_COLLECTION_DEFAULT,
                                               label_.c_str(), text.c_str(), c, &error);
        });
        g_hash_table_unref(attrs);
        if (error)
            g_error_free(error);
        if (!ok)
            return unexpected(CredentialFault::unavailable);
        return {};
    }

    Result<std::string, CredentialFault> read(std::string_view service,
                                              std::string_view account) override {
        GHashTable* attrs = attributes(service, account);
        GError* error = nullptr;
        SecretValue* value = with_deadline(timeout_, [&](GCancellable* c) {
            return secret_password_lookupv_binary_sync(nullptr, attrs, c, &error);
        });
        g_hash_table_unref(attrs);
        if (error) {
            g_error_free(error);
            if (value)
                secret_value_unref(value);
            return unexpected(CredentialFault::unavailable);
        }
        if (!value)
            return unexpected(CredentialFault::missing);
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        std::string secret(bytes, length);
        secret_value_unref(value);
        return secret;
    }

    Result<void, CredentialFault> remove(std::string_view service,
                                         std::string_view account) override {
        GHashTable* attrs = attributes(service, account);
        GError* error = nullptr;
        const gboolean removed = with_deadline(timeout_, [&](GCancellable* c) {
            return secret_password_clearv_sync(nullptr, attrs, c, &error);
        });
        g_hash_table_unref(attrs);
        if (error) {
            g_error_free(error);
            return unexpected(CredentialFault::unavailable);
        }
        if (!removed)
            return unexpected(CredentialFault::missing);
        return {};
    }

private:
    std::string label_;
    std::chrono::milliseconds timeout_;
};

} // namespace

std::unique_ptr<CredentialStore> secret_service_store(std::string label,
                                                      std::chrono::milliseconds timeout) {
    return std::make_unique<SecretServiceStore>(std::move(label), timeout);
}

} // namespace qz::desktop::platform::linux_
