#pragma once
// The signed-in session. Today it holds the session's API client; the session issue adds the
// gateway task, the peer-to-peer engine and the background tasks, which dropping it stops.

#include "qz/client/api.hpp"

#include <utility>

namespace qz::desktop {

class Session {
public:
    explicit Session(client::ApiClient api) : api_(std::move(api)) {}

    const client::ApiClient& api() const { return api_; }

private:
    client::ApiClient api_;
};

} // namespace qz::desktop
