/*
 * Plays a themed sound through one libcanberra context, created on the first play, kept for later
 * ones and destroyed with the Sound; a failed creation resets the pointer to null, so the next
 * play tries again.
 */
#include "linux/sound.hpp"

#include <canberra.h>

namespace qz::desktop::platform::qt {

struct Sound::Context {
    ca_context* ctx = nullptr;
    ~Context() {
        if (ctx)
            ca_context_destroy(ctx);
    }
};

Sound::Sound() : ctx_(std::make_unique<Context>()) {}
Sound::~Sound() = default;

void Sound::play(const char* event_id) {
    if (!ctx_->ctx) {
        if (ca_context_create(&ctx_->ctx) != CA_SUCCESS) {
            ctx_->ctx = nullptr;
            return;
        }
        ca_context_change_props(ctx_->ctx, CA_PROP_APPLICATION_NAME, "Norvale Kelvo",
                                CA_PROP_APPLICATION_ID, "net.tamsel.kelvo", nullptr);
    }
    (void)ca_context_play(ctx_->ctx, 0, CA_PROP_EVENT_ID, event_id, nullptr);
}

} // namespace qz::desktop::platform::qt
