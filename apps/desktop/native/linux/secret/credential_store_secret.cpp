/*
 * Stores, reads and deletes secrets through libsecret's blocking calls. Each operation builds an
 * attribute table, runs its call inside with_deadline, releases the table and turns a GError into
 * the error text. A missing item is no error: get answers with an empty optional and remove with
 * false. Nothing is cached between calls.
 */
#include "linux/secret/credential_store_secret.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qz::desktop::platform::linux_ {

namespace {

// No schema: libsecret would add an "xdg:schema" attribute, and the items carry exactly the two
// attributes below.
GHashTable* attributes(std::string_view service, std::string_view account) {
    // The table frees keys and values with g_free, so even the literal names are duplicated; one
    // unref by the caller releases everything.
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
        // The predicate covers a call that finishes before the watchdog starts waiting: `done` is
        // already true and the missed notification does no harm. Only a wait that ends with `done`
        // still false cancels.
        if (!done_cv.wait_for(lock, limit, [&] { return done; }))
            g_cancellable_cancel(cancellable);
    });
    auto result = call(cancellable);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    done_cv.notify_all();
    // Joined before the unref, so the watchdog cannot cancel a freed object; the locals it
    // captured by reference stay alive until then too.
    watchdog.join();
    g_object_unref(cancellable);
    return result;
}

// The keyring's own text (or a generic one), for logs; callers show their own message.
std::string failure(GError* error) {
    // Takes ownership of `error`: the message is copied first, then the error is freed, so callers
    // must not use it afterwards.
    std::string text = error ? error->message : "Secret Service call failed";
    if (error)
        g_error_free(error);
    return text;
}

class SecretServiceStore final : public CredentialStore {
public:
    SecretServiceStore(std::string label, std::chrono::milliseconds timeout)
        : label_(std::move(label)), timeout_(timeout) {}

    Result<void, std::string> set(std::string_view service, std::string_view account,
                                  std::string_view secret) override {
        // The store call needs a zero-terminated string, which a view does not promise.
        const std::string text(secret);
        GHashTable* attrs = attributes(service, account);
        GError* error = nullptr;
        const gboolean ok = with_deadline(timeout_, [&](GCancellable* c) {
            return secret_password_storev_sync(nullptr, attrs, SECRET_COLLECTION_DEFAULT,
                                               label_.c_str(), text.c_str(), c, &error);
        });
        g_hash_table_unref(attrs);
        if (!ok)
            return unexpected(failure(error));
        return {};
    }

    Result<std::optional<std::string>, std::string> get(std::string_view service,
                                                        std::string_view account) override {
        GHashTable* attrs = attributes(service, account);
        GError* error = nullptr;
        SecretValue* value = with_deadline(timeout_, [&](GCancellable* c) {
            return secret_password_lookupv_binary_sync(nullptr, attrs, c, &error);
        });
        g_hash_table_unref(attrs);
        // Tested before `value`, because a null value alone can mean either a failed lookup or no
        // such item.
        if (error) {
            if (value)
                secret_value_unref(value);
            return unexpected(failure(error));
        }
        if (!value)
            return std::optional<std::string>{};
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        // Copied by length, as the bytes belong to `value` and go away with the unref below.
        std::optional<std::string> secret(std::in_place, bytes, length);
        secret_value_unref(value);
        return secret;
    }

    Result<bool, std::string> remove(std::string_view service,
                                     std::string_view account) override {
        GHashTable* attrs = attributes(service, account);
        GError* error = nullptr;
        const gboolean removed = with_deadline(timeout_, [&](GCancellable* c) {
            return secret_password_clearv_sync(nullptr, attrs, c, &error);
        });
        g_hash_table_unref(attrs);
        // The call returns FALSE both on failure and when nothing matched; only `error` tells them
        // apart.
        if (error)
            return unexpected(failure(error));
        return removed != FALSE;
    }

private:
    std::string label_;
    std::chrono::milliseconds timeout_;
};

} // namespace

// Makes no contact with the keyring; an unavailable service shows up in the first operation.
std::unique_ptr<CredentialStore> secret_service_store(std::string label,
                                                      std::chrono::milliseconds timeout) {
    return std::make_unique<SecretServiceStore>(std::move(label), timeout);
}

} // namespace qz::desktop::platform::linux_
