#pragma once
// One named sound of the freedesktop sound theme through libcanberra. Main thread.

#include <memory>

namespace qz::desktop::platform::qt {

class Sound {
public:
    Sound();
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Plays it without waiting; an unknown name or no sound server is skipped silently.
    void play(const char* event_id);

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
};

} // namespace qz::desktop::platform::qt
