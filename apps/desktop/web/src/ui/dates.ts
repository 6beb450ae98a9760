// Date and time texts in the Korean locale, in local time.
const time = new Intl.DateTimeFormat("ko-KR", { hour: "numeric", minute: "2-digit", hour12: true });
const monthDay = new Intl.DateTimeFormat("ko-KR", { month: "long", day: "numeric", weekday: "short" });
const full = new Intl.DateTimeFormat("ko-KR", { dateStyle: "full", timeStyle: "short" });
const long = new Intl.DateTimeFormat("ko-KR", { year: "numeric", month: "long", day: "numeric", weekday: "long" });

const dayOf = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

export const timeText = (d: Date) => time.format(d);

export function dayLabel(d: Date, now = new Date()): string {
  const diff = Math.round((dayOf(d) - dayOf(now)) / 86_400_000);
  if (diff === 0) return `오늘 ${timeText(d)}`;
  if (diff === 1) return `내일 ${timeText(d)}`;
  return `${monthDay.format(d)} ${timeText(d)}`;
}

export function shortStamp(d: Date, now = new Date()): string {
  return dayOf(d) === dayOf(now) ? timeText(d) : monthDay.format(d);
}

export const fullStamp = (d: Date) => full.format(d);
export const longDate = (d: Date) => long.format(d);
