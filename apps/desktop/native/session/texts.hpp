#pragma once
// The Korean texts of sign-in, restore and sign-out, as the page shows them.

#include <string_view>

namespace qz::desktop::session::texts {

inline constexpr std::string_view kRestoreUnreadable =
    "자동 로그인 정보를 읽지 못했습니다. 기기 보안 저장소와 앱 설정 폴더를 확인해 주세요.";
inline constexpr std::string_view kLogoutNotErased =
    "이 PC에서 자동 로그인 정보를 삭제하지 못했습니다. 앱 설정 폴더의 접근 권한을 확인해 주세요.";
inline constexpr std::string_view kAutoLoginNotSaved =
    "자동 로그인 정보를 저장할 수 없습니다. 자동 로그인을 해제하고 다시 시도해 주세요.";
inline constexpr std::string_view kOldAutoLoginNotErased =
    "기존 자동 로그인 정보를 삭제할 수 없습니다. 앱 설정 폴더의 접근 권한을 확인해 주세요.";

} // namespace qz::desktop::session::texts
