#pragma once
// Installing a verified update package and starting the new program.

#include "platform/common.hpp"

#include <cstdint>
#include <span>

namespace qz::desktop::platform {

class SelfUpdate {
public:
    virtual ~SelfUpdate() = default;
    // Replaces the installed program with `package` (already verified) atomically.
    virtual Status install(std::span<const std::uint8_t> package) = 0;
    // Starts the installed program anew and ends this one; returns only on failure.
    virtual Status restart() = 0;
};

} // namespace qz::desktop::platform
