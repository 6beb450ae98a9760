// The telephone and mobile inputs of the profile forms (at most 40 characters each).
export interface PhoneFieldsProps {
  phone: string;
  mobile: string;
  onPhone: (value: string) => void;
  onMobile: (value: string) => void;
  /** Labels with "(선택)", as on the registration form. */
  optional?: boolean;
}

export function PhoneFields({ phone, mobile, onPhone, onMobile, optional }: PhoneFieldsProps) {
  const suffix = optional ? " (선택)" : "";
  return (
    <>
      <label>
        전화번호{suffix}
        <input type="tel" maxLength={40} value={phone} onChange={(e) => onPhone(e.target.value)} />
      </label>
      <label>
        휴대전화 번호{suffix}
        <input type="tel" maxLength={40} placeholder="010-0000-0000" value={mobile} onChange={(e) => onMobile(e.target.value)} />
      </label>
    </>
  );
}
