/*
 * Plays a self-update without touching the disk: a package gathers its bytes in memory, and its
 * install either fails as scripted or prints a line. The pending failure belongs to the updater
 * and is shared with its packages by reference, so it can be scripted before or after begin.
 * Harness and updater must therefore outlive every package.
 */
#include "door/updater.hpp"

#include <vector>

namespace qz::desktop::door {

namespace {

class MemoryPackage final : public platform::SelfUpdate::Package {
public:
    MemoryPackage(Harness& h, Answers<int>& answers, std::string version)
        : harness_(h), answers_(answers), version_(std::move(version)) {}
    platform::Status write(std::span<const std::uint8_t> bytes) override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return platform::ok();
    }
    platform::Status install() override {
        // Taking the failure clears it: after a "fail" of "x", one install fails with x and prints
        // nothing, and the next one prints its line.
        if (auto f = answers_.take_failure())
            return platform::failed(std::move(*f));
        harness_.platform_line("update_install", {{"version", json_string(version_)}});
        return platform::ok();
    }

private:
    Harness& harness_;
    Answers<int>& answers_;
    std::string version_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace

qz::Result<std::unique_ptr<platform::SelfUpdate::Package>, std::string> FakeSelfUpdate::begin(
    std::string_view version) {
    return std::unique_ptr<Package>(std::make_unique<MemoryPackage>(harness_, answers_, std::string(version)));
}

platform::Status FakeSelfUpdate::restart() {
    harness_.platform_line("restart");
    // Calling an empty std::function would throw, so a missing callback is skipped.
    if (restarted_)
        restarted_();
    return platform::ok();
}

qz::Result<void, std::string> FakeSelfUpdate::script(const protocol::json::Value& line) {
    if (!script_failure(line, answers_))
        return qz::unexpected(std::string("updater knows fail"));
    return {};
}

} // namespace qz::desktop::door
