#pragma once
// The user-facing texts of notifications, the tray and the unread badge, in one place.

#include <string_view>

namespace qz::desktop::alerts::texts {

// The product name as the tray, its menu and the test notification show it.
inline constexpr std::string_view kProduct = "Norvale Kelvo";

// Notification titles; "{}" takes the channel name or the author, in that order.
inline constexpr std::string_view kTitleThreadDm = "주제 대화 · {}";
inline constexpr std::string_view kTitleThread = "주제 대화 · #{} · {}";
inline constexpr std::string_view kTitleChannelWide = "#{} · {} (@channel)";
inline constexpr std::string_view kTitleChannel = "#{} · {}";
inline constexpr std::string_view kBodyFile = "📎 {}";
inline constexpr std::string_view kCallTitle = "{}님의 음성 통화 요청";
inline constexpr std::string_view kCallUnknownCaller = "상대방";
inline constexpr std::string_view kCallBody = "앱을 열어 통화를 받거나 거절하세요.";

// Verdicts of one notification request.
inline constexpr std::string_view kNotInstalled = "설치된 앱에서만 macOS 알림을 보낼 수 있습니다.";
inline constexpr std::string_view kRequestFailed = "macOS 알림을 요청하지 못했습니다. (오류 {})";
inline constexpr std::string_view kUnconfirmed = "macOS 알림 요청 결과를 확인하지 못했습니다.";

inline constexpr std::string_view kTestBody = "테스트 알림입니다. 이 PC에서 알림을 받을 수 있습니다.";
inline constexpr std::string_view kSettingsUnavailable =
    "시스템 설정을 열 수 없습니다. 알림 설정에서 Norvale Kelvo를 확인해 주세요.";

// Tray and badge.
inline constexpr std::string_view kTrayOpen = "{} 열기";
inline constexpr std::string_view kTrayQuit = "종료";
inline constexpr std::string_view kTrayUnread = "{} · 안 읽은 멘션·DM·주제 답글 {}개";
inline constexpr std::string_view kNoMainWindow = "main window unavailable";
inline constexpr std::string_view kNoTray = "tray unavailable";
inline constexpr std::string_view kNoIcon = "missing app icon";

} // namespace qz::desktop::alerts::texts
