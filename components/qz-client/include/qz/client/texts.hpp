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
inline constexpr std::string_view kCertifiedHttps = "인증서가 있는 https:// 서버 주소를 입력하세요.";
// An answer that is not the record the call expects; the reader's text follows.
inline constexpr std::string_view kBadAnswer = "잘못된 응답: ";

} // namespace qz::client::texts
