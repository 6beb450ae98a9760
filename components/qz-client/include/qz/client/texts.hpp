#pragma once
// User-facing texts of the client core, kept in one place so each is typed once.

#include <string_view>

namespace qz::client::texts {

inline constexpr std::string_view kNetwork = "서버에 연결할 수 없습니다: ";
inline constexpr std::string_view kInvalidUrl = "잘못된 서버 주소: ";
inline constexpr std::string_view kIo = "파일 오류: ";
inline constexpr std::string_view kTransport =
    "암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요.";

// Server address checks.
inline constexpr std::string_view kHttpsRequired = "HTTPS 주소가 필요합니다";
inline constexpr std::string_view kCertifiedHttps =
    "인증서가 있는 https:// 서버 주소를 입력하세요.";
// An answer that is not the record the call expects; the reader's text follows.
inline constexpr std::string_view kBadAnswer = "잘못된 응답: ";

// Downloads and previews.
inline constexpr std::string_view kDownloadCut = "다운로드가 중간에 끊겼습니다";
inline constexpr std::string_view kPreviewTooLarge = "미리보기하기에는 너무 큰 파일입니다";

// Transfer links and the server relay.
inline constexpr std::string_view kRelayGone = "서버 중계 연결이 끊어졌습니다.";
inline constexpr std::string_view kSendFailed = "전송 실패: ";
inline constexpr std::string_view kRelayNoKey = "암호화 키를 만들지 못했습니다.";
inline constexpr std::string_view kRelayBadAddress = "서버 중계 주소가 잘못되었습니다: ";
inline constexpr std::string_view kRelayBadAuthorization = "로그인 정보가 잘못되었습니다.";
inline constexpr std::string_view kRelayTimedOut = "서버 중계에 연결하지 못했습니다 (시간 초과).";
inline constexpr std::string_view kRelayOff = "서버 경유 전송이 꺼져 있습니다 (관리자 설정).";
inline constexpr std::string_view kRelayExpired = "전송 세션이 만료되었습니다. 다시 받아 보세요.";
inline constexpr std::string_view kRelayTooLarge =
    "파일이 서버 경유 전송 한도보다 커서 서버를 거쳐 보낼 수 없습니다 (관리자 설정).";
inline constexpr std::string_view kRelayBusy =
    "서버가 처리 중인 중계 전송이 많습니다. 잠시 후 다시 시도하세요.";
// "... (HTTP {status})." around the status number.
inline constexpr std::string_view kRelayHttpBefore = "서버 중계에 연결하지 못했습니다 (HTTP ";
inline constexpr std::string_view kRelayHttpAfter = ").";
inline constexpr std::string_view kRelayConnectFailed = "서버 중계에 연결하지 못했습니다: ";

// A transfer's peer connection; the stack's text follows.
inline constexpr std::string_view kRtcInitFailed = "WebRTC 초기화 실패: ";
inline constexpr std::string_view kNoPeerConnection = "internal: no peer connection";

// A running transfer, on either side.
inline constexpr std::string_view kLinkLost = "전송 중 연결이 끊어졌습니다.";
inline constexpr std::string_view kStalled = "전송이 멈췄습니다 (응답 없음).";

} // namespace qz::client::texts
