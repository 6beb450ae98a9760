#pragma once
// One running instance per user: a second start hands over to the first and ends.

#include "platform/common.hpp"

#include <functional>
#include <string>
#include <vector>

namespace qz::desktop::platform {

class SingleInstance {
public:
    enum class Role { primary, secondary };
    // Called in the running instance, on the main thread, with the second start's arguments
    // and working directory.
    using HandOver = std::function<void(std::vector<std::string> args, std::string cwd)>;

    virtual ~SingleInstance() = default;
    // Claims the instance before any state exists. `secondary`: the running one was told and
    // this process must end (status 0) without building anything.
    virtual qz::Result<Role, std::string> claim(HandOver on_second_start) = 0;
};

} // namespace qz::desktop::platform
