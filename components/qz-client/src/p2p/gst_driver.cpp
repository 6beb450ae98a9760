/*
 * Runs GStreamer work on one GLib loop thread and keeps TURN credentials out of the library's
 * debug log. gst_ready initialises GStreamer and swaps its default log function for redacting_log,
 * which passes messages with a TURN address through redact_ice_credentials before they are
 * printed. gst_driver_run hands work to a Driver that is created on first use, whether or not
 * gst_ready was called.
 */
#include "p2p/gst_driver.hpp"

#include <gst/gst.h>
#include <mutex>
#include <thread>

namespace qz::client::detail {

namespace {

// Lives for the whole process: pipelines torn down during exit still need it.
class Driver {
public:
    Driver() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        // Detached, so nothing ever joins it. Work handed over before the loop is running waits in
        // the context.
        std::thread([loop = loop_, context = context_] {
            g_main_context_push_thread_default(context);
            g_main_loop_run(loop);
        }).detach();
    }

    void run(std::function<void()> fn) {
        // On the heap because run can return before the task is called; the destroy callback
        // deletes it afterwards.
        auto* task = new std::function<void()>(std::move(fn));
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                // Without this the loop would call the same task again and again.
                return G_SOURCE_REMOVE;
            },
            task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

private:
    GMainContext* context_;
    GMainLoop* loop_;
};

Driver& driver() {
    static auto* d = new Driver; // never destroyed, see Driver
    return *d;
}

bool credentials_in(std::string_view text) {
    return text.find("turn:") != std::string_view::npos ||
           text.find("turns:") != std::string_view::npos;
}

// Per thread, so that while one thread prints a redacted line, messages from the others are still
// checked.
thread_local bool forwarding = false;

// TURN addresses carry their credentials in the user part: webrtcbin and the ICE agent print
// them in their debug lines, which must never show them.
void redacting_log(GstDebugCategory* category, GstDebugLevel level, const gchar* file,
                   const gchar* function, gint line, GObject* object, GstDebugMessage* message,
                   gpointer) {
    // Second pass: a redacted text still contains "turn:" or "turns:", so without this flag it
    // would be redacted and logged again without end.
    if (forwarding) {
        gst_debug_log_default(category, level, file, function, line, object, message, nullptr);
        return;
    }
    const gchar* text = gst_debug_message_get(message);
    if (text == nullptr || !credentials_in(text)) {
        gst_debug_log_default(category, level, file, function, line, object, message, nullptr);
        return;
    }
    const std::string clean = redact_ice_credentials(text);
    forwarding = true;
    gst_debug_log_literal(category, level, file, function, line, object, clean.c_str());
    forwarding = false;
}

} // namespace

std::string redact_ice_credentials(std::string_view text) {
    // For "turn:u:pw@host:3478 ok" the scheme is copied, the address runs up to the space and is
    // split at its last "@", giving "turn:***@host:3478 ok". Taking the last "@" also hides a
    // password that contains one.
    std::string out;
    std::size_t at = 0;
    for (;;) {
        std::size_t found = std::string_view::npos;
        std::size_t scheme_len = 0;
        for (std::string_view scheme : {std::string_view("turns:"), std::string_view("turn:")}) {
            const auto i = text.find(scheme, at);
            // The earlier of the two schemes wins, so addresses are handled in text order.
            if (i != std::string_view::npos && (found == std::string_view::npos || i < found)) {
                found = i;
                scheme_len = scheme.size();
            }
        }
        if (found == std::string_view::npos)
            break;
        std::size_t user = found + scheme_len;
        if (text.substr(user, 2) == "//")
            user += 2;
        out.append(text.substr(at, user - at));
        // The user part ends at the last "@" before the address ends (a space, quote or the end).
        std::size_t end = user;
        while (end < text.size() && text[end] != ' ' && text[end] != '"' && text[end] != '\'' &&
               text[end] != ',' && text[end] != '\n')
            ++end;
        const auto address = text.substr(user, end - user);
        const auto sign = address.rfind('@');
        if (sign != std::string_view::npos) {
            out += "***";
            out.append(address.substr(sign));
        } else {
            out.append(address);
        }
        // This lies beyond the scheme just found, so the loop advances even when the address is
        // empty.
        at = end;
    }
    out.append(text.substr(at));
    return out;
}

qz::Result<void, std::string> gst_ready() {
    // Threads that arrive during the first call wait for its result. A failure is kept too, and
    // not retried.
    static const qz::Result<void, std::string> outcome = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            std::string text = error ? error->message : "GStreamer initialisation failed";
            g_clear_error(&error);
            return qz::Result<void, std::string>(qz::unexpected(std::move(text)));
        }
        // The default function has to go as well, or it would print each message unredacted beside
        // this one.
        gst_debug_add_log_function(redacting_log, nullptr, nullptr);
        gst_debug_remove_log_function(gst_debug_log_default);
        return qz::Result<void, std::string>();
    }();
    return outcome;
}

void gst_driver_run(std::function<void()> fn) {
    driver().run(std::move(fn));
}

} // namespace qz::client::detail
