/*
 * Holds the Korean user texts as compile-time constants in two layers: answers of the commands,
 * and reasons that fill a "{}" in them. A pattern and the call that formats it must agree on the
 * number of arguments.
 */
#pragma once
// What the update commands and the updater tell the user. Texts with "{}" are fmt patterns.

#include <string_view>

namespace qz::desktop::update::texts {

// The commands' own answers.
inline constexpr std::string_view kBadAddress = "업데이트 서버 주소가 잘못되었습니다 ({}): {}";
// The blank before "{}" is the only separator here, unlike the colon in its neighbours.
inline constexpr std::string_view kCertificate = "로컬 업데이트 인증서 오류 {}";
inline constexpr std::string_view kEndpoint = "업데이트 서버 주소를 쓸 수 없습니다: {}";
inline constexpr std::string_view kCheckFailed = "업데이트를 확인하지 못했습니다: {}";
inline constexpr std::string_view kNothingPending = "설치할 업데이트가 없습니다. 다시 확인해 주세요.";
inline constexpr std::string_view kInstallFailed = "업데이트를 설치하지 못했습니다: {}";

// The updater's reasons, placed into the answers above.
inline constexpr std::string_view kNoKey = "이 빌드에는 업데이트 검증 키가 없습니다";
// Covers each way a key can be unreadable: bad Base64, a wrong line count or comment prefix, a
// wrong length or a wrong tag.
inline constexpr std::string_view kBadKey = "업데이트 검증 키가 잘못되었습니다";
inline constexpr std::string_view kBadSignatureFile = "서명 파일 형식이 잘못되었습니다";
inline constexpr std::string_view kUnsupportedAlgorithm = "지원하지 않는 서명 방식입니다";
inline constexpr std::string_view kOtherKey = "다른 키로 서명된 업데이트입니다";
// Also returned when the hash cannot be set up or the trusted comment was changed.
inline constexpr std::string_view kSignatureMismatch = "서명이 업데이트 파일과 맞지 않습니다";
// The particle is written in both forms because the right one depends on how the number is read.
inline constexpr std::string_view kStatus = "서버가 HTTP {}(으)로 응답했습니다";
inline constexpr std::string_view kBadAnswer = "업데이트 정보를 읽을 수 없습니다: {}";
inline constexpr std::string_view kAnswerTooLarge = "업데이트 정보가 너무 큽니다";
inline constexpr std::string_view kBadVersion = "업데이트 버전이 잘못되었습니다: {}";
inline constexpr std::string_view kBadDate = "업데이트 날짜가 잘못되었습니다: {}";
inline constexpr std::string_view kBadPackageAddress = "업데이트 파일 주소가 잘못되었습니다: {}";
inline constexpr std::string_view kHttpsOnly = "https가 아닌 주소로는 받지 않습니다: {}";
inline constexpr std::string_view kTooManyRedirects = "주소 전환이 너무 많습니다";
inline constexpr std::string_view kPackageTooLarge = "업데이트 파일이 너무 큽니다";
inline constexpr std::string_view kPackageIncomplete = "업데이트 파일의 길이가 알린 것과 다릅니다";

} // namespace qz::desktop::update::texts
