// Version order and the download progress line.
import { T } from "./texts";

function parts(text: string): { numbers: number[]; label: string | null } {
  let t = text.trim();
  if (t.startsWith("v")) t = t.slice(1);
  const dash = t.indexOf("-");
  const core = dash < 0 ? t : t.slice(0, dash);
  const label = dash < 0 ? null : t.slice(dash + 1);
  const numbers = core.split(".").map((n) => (/^\d+$/.test(n) ? Number.parseInt(n, 10) : 0));
  return { numbers, label };
}

/** Negative when a is older than b, 0 when equal, positive when newer. */
export function compareVersions(a: string, b: string): number {
  const x = parts(a);
  const y = parts(b);
  for (let i = 0; i < 3; i++) {
    const d = (x.numbers[i] ?? 0) - (y.numbers[i] ?? 0);
    if (d !== 0) return d;
  }
  if (x.label === y.label) return 0;
  if (x.label === null) return 1;
  if (y.label === null) return -1;
  return x.label < y.label ? -1 : 1;
}

export interface Progress {
  downloaded: number;
  total?: number | null;
}

const mib = (bytes: number) => `${(bytes / 1_048_576).toFixed(1)} MB`;

/** The bar width in per cent (null: an animated partial bar) and the text beside it. */
export function progressView(progress: Progress | null): { percent: number | null; text: string } {
  if (!progress) return { percent: null, text: T.preparing };
  const downloaded = Number.isFinite(progress.downloaded) ? progress.downloaded : 0;
  const total = typeof progress.total === "number" && progress.total > 0 ? progress.total : null;
  if (total === null) return { percent: null, text: mib(downloaded) };
  const percent = Math.min(100, Math.round((downloaded / total) * 100));
  const text = `${mib(downloaded)} / ${mib(total)} · ${percent}%${percent === 100 ? T.installingSoon : ""}`;
  return { percent, text };
}
