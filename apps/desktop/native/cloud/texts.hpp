/*
 * Holds the Korean messages that end a relay transfer on either side, as compile-time string
 * views. The owner's code copies them into std::string errors, and one that ends a running upload
 * also reaches the requesters inside CloudFailed.
 */
#pragma once
// The relay's user texts.

#include <string_view>

namespace qz::desktop::cloud::texts {

// Receiver
inline constexpr std::string_view kSignInNeeded = "로그인이 필요합니다";
inline constexpr std::string_view kWithdrawn = "공유가 중지된 파일입니다.";
inline constexpr std::string_view kAlreadyRequested = "이미 클라우드로 받기를 요청했습니다.";
inline constexpr std::string_view kOwnerSilent =
    "보낸 사람의 앱이 응답하지 않습니다. 상대 앱이 켜져 있고 최신 버전인지 확인해 주세요.";
inline constexpr std::string_view kUploadStalled = "보낸 사람의 업로드가 멈췄습니다. 잠시 후 다시 시도하세요.";
// Ends in a space so that a reason can be appended directly.
inline constexpr std::string_view kOwnerFailed = "보낸 사람이 클라우드에 올리지 못했습니다. ";
inline constexpr std::string_view kOwnerCancelled = "보낸 사람이 업로드를 취소했습니다.";
inline constexpr std::string_view kRejectOffline =
    "보낸 사람이 오프라인입니다. 상대가 접속해 있을 때 다시 시도하세요.";
inline constexpr std::string_view kRejectUnavailable = "보낸 사람이 더 이상 이 파일을 공유하지 않습니다.";
inline constexpr std::string_view kRejectForbidden = "이 파일을 받을 권한이 없습니다.";
inline constexpr std::string_view kRejectBusy = "보낸 사람이 지금은 올릴 수 없습니다. 잠시 후 다시 시도하세요.";

// Owner
inline constexpr std::string_view kAlreadyUploading = "이미 클라우드에 올리는 중입니다.";
inline constexpr std::string_view kShareEnded = "공유가 종료되었습니다.";
// Chosen when the shared file has no upload target, so there is no channel to stream it to.
inline constexpr std::string_view kOldShare =
    "이전 버전에서 공유한 파일이라 올릴 수 없습니다. 파일을 다시 공유해 주세요.";
inline constexpr std::string_view kSourceChanged = "원본 파일이 변경되었습니다. 파일을 다시 공유해 주세요.";
// Covers both causes because the check after the upload tests them together.
inline constexpr std::string_view kChangedDuring = "공유가 종료되었거나 파일이 변경되었습니다.";

} // namespace qz::desktop::cloud::texts
