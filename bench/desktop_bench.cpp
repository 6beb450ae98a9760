// Dispatch: find_command over all 60 names, and over a miss of a common length. Round trips:
// a call line in, its answer line out, through wire::parse_line, decode_call, the router's
// caller and grant checks, the dispatcher and the answer encoder; "build_info" answers on the
// calling thread, signed-out "p2p_shared" on the runtime (its time includes the task hop).
// items_per_second is calls per second; the goal is a median well under 1 ms per round trip.
#include "commands/dispatch.hpp"
#include "support/app_fixture.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <future>

namespace {

using namespace qz::desktop;

constexpr std::array<std::string_view, 60> kNames = {
    "login", "qr_start", "qr_poll", "choose_login_visibility", "restore_session", "last_server_url",
    "logout", "reconnect_now", "send_typing", "client_config", "list_messages", "send_message",
    "edit_message", "delete_message", "api_call", "create_channel", "update_channel", "delete_channel",
    "open_dm", "list_overwrites", "set_overwrite", "delete_overwrite", "list_webhooks", "create_webhook",
    "delete_webhook", "voice_join", "create_user", "update_user", "set_user_roles", "create_bot",
    "create_role", "update_role", "delete_role", "pick_files", "begin_paste", "append_paste",
    "preview_picked", "forget_files", "upload_picked", "send_files", "download_attachment",
    "preview_document", "cancel_transfer", "open_download", "reveal_download", "save_org_export",
    "p2p_receive", "p2p_shared", "p2p_unshare", "p2p_restart", "p2p_upload", "p2p_cloud_receive",
    "p2p_cloud_cancel", "build_info", "check_update", "install_update", "notification_status",
    "test_notification", "open_notification_settings", "set_tray_unread"};

void BM_FindAllSixty(benchmark::State& state) {
    for (auto _ : state)
        for (auto n : kNames)
            benchmark::DoNotOptimize(commands::find_command(n));
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_FindAllSixty);

void BM_FindMiss(benchmark::State& state) {
    const std::string_view miss = "send_typinG"; // length 11: the largest group
    for (auto _ : state)
        benchmark::DoNotOptimize(commands::find_command(miss));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindMiss);

// Hands each answer line to a waiting promise.
class PromiseLink final : public platform::PageLink {
public:
    void send(std::string line) override { promise_.set_value(std::move(line)); }
    void send_raw(std::uint64_t, std::vector<std::uint8_t>) override {}
    std::future<std::string> arm() {
        promise_ = {};
        return promise_.get_future();
    }

private:
    std::promise<std::string> promise_;
};

void round_trip(benchmark::State& state, const std::string& line) {
    testing::AppFixture f;
    auto link = std::make_shared<PromiseLink>();
    Router router(f.app, link);
    for (auto _ : state) {
        auto answer = link->arm();
        router.take_text(line, f.caller);
        benchmark::DoNotOptimize(answer.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundTripBuildInfo(benchmark::State& state) {
    round_trip(state, R"({"id":1,"invoke":"build_info","args":{}})");
}
BENCHMARK(BM_RoundTripBuildInfo);

void BM_RoundTripSignedOutP2pShared(benchmark::State& state) {
    round_trip(state, R"({"id":2,"invoke":"p2p_shared"})");
}
BENCHMARK(BM_RoundTripSignedOutP2pShared)->UseRealTime();

} // namespace
