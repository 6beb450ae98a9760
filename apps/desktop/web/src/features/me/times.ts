// The moments a status expires and a notification pause ends, in local time.
export type ExpiryChoice = "none" | "30m" | "1h" | "4h" | "today" | "week";
export type PauseChoice = "30m" | "1h" | "2h" | "tomorrow" | "nextWeek";

export const kExpiryLabels: Record<ExpiryChoice, string> = { none: "지우지 않음", "30m": "30분", "1h": "1시간", "4h": "4시간", today: "오늘", week: "이번 주" };
export const kPauseLabels: Record<PauseChoice, string> = { "30m": "30분", "1h": "1시간", "2h": "2시간", tomorrow: "내일까지", nextWeek: "다음 주까지" };

const kMinute = 60_000;
const after = (now: number, minutes: number) => new Date(now + minutes * kMinute);

function localAt(now: number, addDays: number, hour: number, minute: number): Date {
  const d = new Date(now);
  d.setDate(d.getDate() + addDays);
  d.setHours(hour, minute, 0, 0);
  return d;
}

export function statusExpiry(choice: ExpiryChoice, now: number): Date | null {
  switch (choice) {
    case "none":
      return null;
    case "30m":
      return after(now, 30);
    case "1h":
      return after(now, 60);
    case "4h":
      return after(now, 240);
    case "today":
      return localAt(now, 0, 23, 59);
    case "week":
      return localAt(now, (7 - new Date(now).getDay()) % 7, 23, 59);
  }
}

export function pauseUntil(choice: PauseChoice, now: number): Date {
  switch (choice) {
    case "30m":
      return after(now, 30);
    case "1h":
      return after(now, 60);
    case "2h":
      return after(now, 120);
    case "tomorrow":
      return localAt(now, 1, 9, 0);
    case "nextWeek": {
      const day = new Date(now).getDay();
      return localAt(now, day === 1 ? 7 : (8 - day) % 7 || 7, 9, 0);
    }
  }
}

export interface Preset {
  emoji: string;
  text: string;
  expiry: ExpiryChoice;
}

export const kPresets: readonly Preset[] = [
  { emoji: "📅", text: "회의 중", expiry: "1h" },
  { emoji: "🚌", text: "이동 중", expiry: "30m" },
  { emoji: "🍽️", text: "점심 식사 중", expiry: "1h" },
  { emoji: "🏡", text: "재택 근무", expiry: "today" },
  { emoji: "🤒", text: "병가", expiry: "today" },
  { emoji: "🌴", text: "휴가 중", expiry: "none" },
];

export const kDefaultEmoji = "💬";

/** What saving the status dialog does. */
export function statusAction(emoji: string, text: string, hasStatus: boolean): "close" | "put" | "delete" {
  const trimmed = text.trim();
  if (trimmed !== "" || emoji !== kDefaultEmoji) return "put";
  return hasStatus ? "delete" : "close";
}
