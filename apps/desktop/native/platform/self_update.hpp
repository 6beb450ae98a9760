#pragma once
// Installing an update package and starting the new program in this process.

#include "platform/common.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace qz::desktop::platform {

class SelfUpdate {
public:
    // A package as it arrives. Dropping it before `install` removes everything it wrote, so a
    // failed or refused download leaves the installed program as it was.
    class Package {
    public:
        virtual ~Package() = default;
        // The next piece, in order.
        virtual Status write(std::span<const std::uint8_t> bytes) = 0;
        // Puts the complete, verified package in place of the installed program, atomically:
        // afterwards the old or the new program is installed, never a mix.
        virtual Status install() = 0;
    };

    virtual ~SelfUpdate() = default;
    // Starts receiving the package of `version`. Blocking file work.
    virtual qz::Result<std::unique_ptr<Package>, std::string> begin(std::string_view version) = 0;
    // Runs the installed program anew in this process with the original arguments, after
    // releasing what would keep it from starting (the single-instance lock). Returns only on
    // failure.
    virtual Status restart() = 0;
};

} // namespace qz::desktop::platform
