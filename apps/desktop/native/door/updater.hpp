#pragma once
// The scripted installer of the door and the tests: packages are kept in memory, installing and
// restarting print platform lines, and a restart ends the door as the real one ends the process.
//
//   {"fake":"updater","fail":"text"|null}   the next install fails with this text

#include "door/harness.hpp"
#include "platform/self_update.hpp"

#include <functional>
#include <string>

namespace qz::desktop::door {

class FakeSelfUpdate final : public platform::SelfUpdate {
public:
    // `restarted`: what stands in for the new program taking over (the door ends).
    FakeSelfUpdate(Harness& h, std::function<void()> restarted) : harness_(h), restarted_(std::move(restarted)) {}

    qz::Result<std::unique_ptr<Package>, std::string> begin(std::string_view version) override;
    platform::Status restart() override;

    qz::Result<void, std::string> script(const protocol::json::Value& line);

private:
    Harness& harness_;
    std::function<void()> restarted_;
    Answers<int> answers_; // failures only
};

} // namespace qz::desktop::door
