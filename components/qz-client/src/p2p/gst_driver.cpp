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
        std::thread([loop = loop_, context = context_] {
            g_main_context_push_thread_default(context);
            g_main_loop_run(loop);
        }).detach();
    }

    void run(std::function<void()> fn) {
        auto* task = new std::function<void()>(std::move(fn));
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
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

} // namespace

qz::Result<void, std::string> gst_ready() {
    static const qz::Result<void, std::string> outcome = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            std::string text = error ? error->message : "GStreamer initialisation failed";
            g_clear_error(&error);
            return qz::Result<void, std::string>(qz::unexpected(std::move(text)));
        }
        return qz::Result<void, std::string>();
    }();
    return outcome;
}

void gst_driver_run(std::function<void()> fn) {
    driver().run(std::move(fn));
}

} // namespace qz::client::detail
