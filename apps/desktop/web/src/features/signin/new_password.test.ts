import { describe, expect, it } from "vitest";
import { newPasswordCheck } from "./new_password";

describe("newPasswordCheck", () => {
  it.each([
    ["", "", "새 비밀번호는 8자 이상으로 입력하세요."],
    ["        ", "        ", "새 비밀번호는 8자 이상으로 입력하세요."],
    ["😀😀😀😀", "😀😀😀😀", "새 비밀번호는 8자 이상으로 입력하세요."], // 8 UTF-16 units, 4 characters
    ["temp-1234", "temp-1234", "임시 비밀번호와 다른 비밀번호를 입력하세요."],
    ["temp-1234", "other", "임시 비밀번호와 다른 비밀번호를 입력하세요."], // the order of the rules
    ["새비밀번호입니다", "새비밀번호입니다", null],
    ["new-pass-1", "new-pass-2", "새 비밀번호가 서로 일치하지 않습니다."],
    ["😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀", null],
  ])("%j / %j", (newPassword, confirmPassword, text) =>
    expect(newPasswordCheck({ newPassword, confirmPassword }, "temp-1234")).toBe(text),
  );
});
