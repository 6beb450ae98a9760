#pragma once
// The unread count on the program's launcher icon (0 clears it). Main thread.

#include "platform/common.hpp"

#include <cstdint>

namespace qz::desktop::platform {

class Badge {
public:
    virtual ~Badge() = default;
    virtual Status set_count(std::uint32_t count) = 0;
};

} // namespace qz::desktop::platform
