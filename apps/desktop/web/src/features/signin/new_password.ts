// The screen's own checks of a new password, after the field's built-in validation passed.
import { T } from "./texts";

export interface NewPasswordFields {
  newPassword: string;
  confirmPassword: string;
}

/** The first failing rule's text, or null when the new password may be sent. */
export function newPasswordCheck(fields: NewPasswordFields, temporary: string): string | null {
  const value = fields.newPassword;
  if (value.trim() === "" || [...value].length < 8) return T.tooShort;
  if (value === temporary) return T.sameAsTemporary;
  if (value !== fields.confirmPassword) return T.mismatch;
  return null;
}
