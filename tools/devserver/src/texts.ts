// Texts the server sends to users, in one place.
export const Text = {
    unauthorized: "로그인이 필요합니다",
    badCredentials: "아이디 또는 비밀번호가 올바르지 않습니다.",
    disabled: "비활성화된 계정입니다. 관리자에게 문의하세요.",
    otpRequired: "인증 앱의 6자리 코드를 입력하세요.",
    otpWrong: "인증 코드가 올바르지 않습니다.",
    passwordChangeRequired: "임시 비밀번호입니다. 새 비밀번호를 설정하세요.",
    passwordTooShort: "새 비밀번호는 8자 이상이어야 합니다.",
    notFound: "찾을 수 없습니다.",
    badRequest: "잘못된 요청입니다.",
    sealRequired: "암호화된 요청이 필요합니다.",
    sealBroken: "암호화된 요청을 열 수 없습니다.",
    qrUnknown: "QR 로그인 요청을 찾을 수 없습니다.",
    qrExpired: "QR 코드가 만료되었습니다. 다시 시도하세요.",
    notAuthor: "자신이 보낸 메시지만 편집할 수 있습니다.",
    tooLarge: "파일이 너무 큽니다.",
    emptyMessage: "내용이 없는 메시지는 보낼 수 없습니다.",
    badAttachment: "첨부 파일을 찾을 수 없습니다.",
    noSuchUser: "사용자를 찾을 수 없습니다.",
    internal: "서버 오류가 발생했습니다.",
    usernameTaken: "이미 사용 중인 아이디입니다.",
    emailTaken: "이미 사용 중인 이메일입니다.",
    noSuchRole: "역할을 찾을 수 없습니다.",
    defaultRoleFixed: "기본 역할은 삭제할 수 없습니다.",
    notVoiceChannel: "음성 채널이 아닙니다.",
    photoExcerpt: "사진",
    messageExcerpt: "메시지",
} as const;

export function missingPermission(name: string): string {
    return `missing permission: ${name}`;
}
