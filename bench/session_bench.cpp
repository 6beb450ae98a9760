// Sign-in: one "login" call line in, its SessionInfo answer out, through the router and the
// dispatcher: the unsealed POST /auth/login, the stored login (scripted credential store, files
// in a temporary folder), Session::start and the swap into the session slot; each iteration
// replaces the previous session, as a second sign-in does. The dev server runs on loopback.
// Session start: Session::start reading an offers file of 1,000 entries whose files exist,
// checking each, sharing them again and rewriting the file (the gateway task only starts).
#include "files/offers.hpp"
#include "qz/client/p2p/p2p_offers.hpp"
#include "session/session.hpp"
#include "support/app_fixture.hpp"
#include "support/bounded.hpp"
#include "support/devserver.hpp"
#include "support/promise_link.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <future>

namespace {

using namespace qz::desktop;
namespace fs = std::filesystem;

fs::path scratch(const char* name) {
    auto p = fs::temp_directory_path() /
             (std::string(name) + qz::protocol::to_string(qz::protocol::uuid_v4()));
    fs::create_directories(p);
    return p;
}

void BM_LoginToSessionInfo(benchmark::State& state) {
    if (!qz::client::test::DevServer::available()) {
        state.SkipWithError("node is not available");
        return;
    }
    auto server = qz::client::test::DevServer::start();
    const auto home = scratch("qz-bench-login-");
    testing::AppFixture f;
    f.settings.config_dir = home / "config";
    auto link = std::make_shared<testing::PromiseLink>();
    Router router(f.app, link);
    const std::string line =
        R"({"id":1,"invoke":"login","args":{"serverUrl":")" + server->base_url() +
        R"(","login":"admin","password":"kelvo-admin","autoLogin":true,"visibility":{"__channel":1}}})";
    for (auto _ : state) {
        auto answer = link->arm();
        router.take_text(line, f.caller);
        const auto text = qz::bench::get_within(answer);
        if (!text) {
            state.SkipWithError("no answer to the login call");
            break;
        }
        if (!text->starts_with(R"({"id":1,"ok":{"server_url")")) {
            state.SkipWithError(text->c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (auto slot = f.state.session.try_lock())
        (*slot)->reset();
    fs::remove_all(home);
}
BENCHMARK(BM_LoginToSessionInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SessionStartWith1000Offers(benchmark::State& state) {
    const auto home = scratch("qz-bench-offers-");
    testing::AppFixture f;
    f.settings.config_dir = home / "config";
    const auto user = qz::protocol::uuid_v7();
    qz::client::p2p::OfferList offers;
    for (int i = 0; i < 1000; ++i) {
        const auto path = home / ("file-" + std::to_string(i) + ".bin");
        std::ofstream(path) << "0123456789";
        offers.emplace_back(
            qz::protocol::uuid_v4(),
            qz::client::p2p::SharedFile{path, path.filename().string(), 10, std::nullopt});
    }
    const auto file = *files::offers_file(f.app, user);
    fs::create_directories(file.parent_path());
    const auto text = qz::client::p2p::write_offers(offers).value();
    auto api =
        qz::client::ApiClient::create(f.runtime.executor(), "https://localhost:9", "t").value();
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(file, std::ios::trunc) << text;
        state.ResumeTiming();
        auto session = Session::start(f.app, api, user);
        benchmark::DoNotOptimize(session.p2p().shared().size());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    fs::remove_all(home);
}
BENCHMARK(BM_SessionStartWith1000Offers)->Unit(benchmark::kMillisecond);

} // namespace
