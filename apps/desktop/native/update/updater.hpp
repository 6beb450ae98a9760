#pragma once
// The self-updater: asks the update server whether a newer signed version exists, then
// downloads that package, verifying its signature while it streams into place, and hands it to
// the platform's installer. Runs on the shared runtime over the client core's HTTP engine.

#include "platform/self_update.hpp"
#include "qz/client/http.hpp"
#include "qz/protocol/result.hpp"
#include "update/release.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qz::desktop::update {

// Placeholders stay literal in the address until the request is made.
inline constexpr std::string_view kCheckPath = "/updates/check/{{target}}/{{arch}}/{{current_version}}";
// The check: one whole request, body included.
inline constexpr std::chrono::seconds kCheckLimit{30};
// The download: the longest wait without a byte; a slow line may take as long as it needs.
inline constexpr std::chrono::seconds kStallLimit{30};
// A release description is a few hundred bytes; anything near this is not one.
inline constexpr std::size_t kMaxAnswer = 1024 * 1024;
// The program is some tens of MiB; a package beyond this is refused, announced or received.
inline constexpr std::uint64_t kMaxPackage = 512ull * 1024 * 1024;
// Redirects followed per request.
inline constexpr int kMaxRedirects = 5;

// What this build asks for in the placeholders.
struct Target {
    std::string_view os = "linux";
    std::string_view arch = "x86_64";
};

// Where to check and how to connect: the settings of one check, reused by its download.
struct Endpoint {
    std::string address; // with the placeholders
    // The loopback development certificate: then it is the only root, no proxy, https only.
    std::optional<client::TlsConfig> certificate;
};

// The check address for server S and its connection settings. Errors are the finished texts
// shown to the user (bad address, bad certificate file, refused endpoint).
qz::Result<Endpoint, std::string> endpoint(std::string_view server);

// An update a check found: what the page sees, and what the download needs.
struct FoundUpdate {
    std::string version;
    std::string current;
    std::optional<std::string> notes;
    std::optional<ReleaseDate> date;
    std::string url;
    std::string signature;
    Endpoint endpoint;

    UpdateInfo info() const;
};

// A check made ready: its HTTP client with the endpoint's settings and the time limit.
class Check {
public:
    // The error is the updater's own text (the client cannot be set up, the running version is
    // not a version).
    static qz::Result<Check, std::string> prepare(boost::asio::any_io_executor executor, Endpoint endpoint,
                                                  std::string current, Target target = {});
    // Nothing when the server has no version above the running one. The error is the
    // updater's reason, without the command's prefix.
    boost::asio::awaitable<qz::Result<std::optional<FoundUpdate>, std::string>> run() const;

private:
    Check(std::shared_ptr<client::HttpClient> http, Endpoint endpoint, std::string current, Version running,
          Target target)
        : http_(std::move(http)), endpoint_(std::move(endpoint)), current_(std::move(current)),
          running_(std::move(running)), target_(target) {}
    std::shared_ptr<client::HttpClient> http_;
    Endpoint endpoint_;
    std::string current_;
    Version running_;
    Target target_;
};

// Receives one chunk's running total and the announced length.
using OnProgress = std::function<void(const Progress&)>;

// Downloads the package, checks it against `pubkey` (the build's key setting) while it
// arrives, and installs it through the platform; nothing is installed unless it verified.
// Without a key nothing is downloaded. The error is the updater's reason.
boost::asio::awaitable<qz::Result<void, std::string>> download_and_install(
    boost::asio::any_io_executor executor, boost::asio::any_io_executor blocking, const FoundUpdate& update,
    std::string_view pubkey, platform::SelfUpdate& installer, OnProgress on_progress);

} // namespace qz::desktop::update
