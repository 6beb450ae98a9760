#pragma once
// The file side of one reception attempt: the partial file the data is written into, the
// checks against the offer, the running SHA-256, and storing the file under its final name.
//
//     ReceivedFile file(blocking, offer.size, destination, files::part_path(destination));
//     if (auto failed = co_await file.check_header(session, link, header.size)) ...
//     if (auto failed = co_await file.open(session, link)) ...
//     if (auto failed = co_await file.data(session, link, std::move(chunk))) ...
//     Outcome end = co_await file.done(session, link, ack, sha256, drain);
//
// Every file operation runs on the blocking pool and is awaited, so one operation at a time is
// in flight. A failed step leaves the partial file where it is; the receiving task deletes it.
// Failures the sender should hear of go out through `Session::receiver_error`.

#include "qz/client/p2p/p2p.hpp"
#include "qz/client/p2p/p2p_crypto.hpp"
#include "qz/client/p2p/p2p_link.hpp"
#include "qz/client/p2p/p2p_session.hpp"
#include "qz/client/texts.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace qz::client::p2p {

// What the receiving side tells its user (and, for its own failures, the sender).
namespace receive_texts {
inline constexpr std::string_view kSizeChanged =
    "파일 크기가 공유 정보와 다릅니다 (파일이 변경되었을 수 있습니다).";
inline constexpr std::string_view kCannotCreate = "파일을 만들 수 없습니다: ";
inline constexpr std::string_view kDataBeforeHeader = "헤더 없이 데이터가 도착했습니다";
inline constexpr std::string_view kTooMuchData = "공유된 크기보다 많은 데이터가 도착했습니다";
inline constexpr std::string_view kWriteFailed = "파일 쓰기 실패: ";
inline constexpr std::string_view kSaveFailed = "파일 저장 실패: ";
inline constexpr std::string_view kDigestMismatch = "무결성 검증에 실패했습니다 (SHA-256 불일치).";
inline constexpr std::string_view kNoFile = "internal: no file";

inline constexpr std::string_view kNoAnswer =
    "보낸 사람의 응답이 없습니다. 상대 앱이 꺼져 있거나 공유가 중지되었을 수 있습니다.";
inline constexpr std::string_view kSenderCancelled = "보낸 사람이 전송을 취소했습니다.";
inline constexpr std::string_view kNoSdpAnswer = "SDP answer 생성 실패";
using qz::client::texts::kLinkLost;
using qz::client::texts::kStalled;
inline constexpr std::string_view kUnexpectedMessage = "알 수 없는 전송 메시지";
inline constexpr std::string_view kSenderError = "보낸 쪽 오류: ";
inline constexpr std::string_view kSenderNoRelayConnect =
    "보낸 사람이 서버 중계에 연결하지 못했습니다.";
inline constexpr std::string_view kSenderNoRelay = "보낸 사람이 서버 중계에 연결하지 않았습니다.";
inline constexpr std::string_view kRelayTwice = "internal: relay requested twice";

inline constexpr std::string_view kNoDirect = "상대와 직접 연결하지 못했습니다.";
// "{kNoDirect} 이 파일은 ...({limit} MB)보다 ..." around the limit in MiB.
inline constexpr std::string_view kOverRelayLimitBefore = " 이 파일은 서버 경유 전송 한도(";
inline constexpr std::string_view kOverRelayLimitAfter =
    " MB)보다 커서 서버를 거쳐 보낼 수 없습니다.";
inline constexpr std::string_view kRelayNeeded =
    " 컴퓨터 사이 연결이 막힌 네트워크에서는 관리자가 서버 경유 전송을 켜야 합니다.";

inline constexpr std::string_view kRejectOffline =
    "보낸 사람이 오프라인입니다. 상대가 접속해 있을 때 다시 시도하세요.";
inline constexpr std::string_view kRejectUnavailable =
    "보낸 사람이 더 이상 이 파일을 공유하지 않습니다.";
inline constexpr std::string_view kRejectForbidden = "이 파일을 받을 권한이 없습니다.";
inline constexpr std::string_view kRejectBusy =
    "보낸 사람이 다른 전송을 처리 중입니다. 잠시 후 다시 시도하세요.";
inline constexpr std::string_view kRejectNoConnection =
    "보낸 사람 PC에서 연결을 열지 못했습니다. 상대의 네트워크 설정을 확인하세요.";
} // namespace receive_texts

class ReceivedFile {
public:
    // `blocking` runs the file operations; `expected_size` is the offer's size.
    ReceivedFile(boost::asio::any_io_executor blocking, std::uint64_t expected_size,
                 std::filesystem::path destination, std::filesystem::path part);
    // Closes the partial file's handle, if still open, without deleting the file.
    ~ReceivedFile();
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;

    // The header's size against the offer's; failed (sent to the sender) when they differ.
    boost::asio::awaitable<std::optional<Outcome>>
    check_header(Session& session, const std::optional<Link>& link, std::uint64_t size);
    // Opens the partial file for writing, created (0666 before the umask) or truncated.
    boost::asio::awaitable<std::optional<Outcome>> open(Session& session,
                                                        const std::optional<Link>& link);
    // Checks, digests and appends one chunk.
    boost::asio::awaitable<std::optional<Outcome>>
    data(Session& session, const std::optional<Link>& link, Bytes bytes);
    // Stores, verifies and renames the file, runs the session's finishing step, reports the
    // full count, confirms "ok" to the sender and runs `drain` (the link's last events).
    boost::asio::awaitable<Outcome> done(Session& session, const std::optional<Link>& link,
                                         bool ack, std::string sha256,
                                         std::function<boost::asio::awaitable<void>()> drain);

    std::uint64_t received() const { return received_; }
    bool is_open() const { return fd_ >= 0; }

private:
    boost::asio::any_io_executor blocking_;
    std::uint64_t expected_;
    std::filesystem::path destination_;
    std::filesystem::path part_;
    int fd_ = -1;
    std::uint64_t received_ = 0;
    p2p_crypto::Sha256 digest_;
};

} // namespace qz::client::p2p
