// The one wrapper around the web view's local storage. An unavailable or full storage, or an
// unreadable value, never breaks a screen: reads fall back to the default, writes report
// failure and are otherwise ignored.

export const StorageKeys = {
  updatesAuto: "qv.updates.auto",
  updatesAttempted: "qv.updates.attempted",
  channelFolders: (server: string, userId: string) => `qz.channelFolders.v1.${server}.${userId}`,
  recentReactions: (server: string, userId: string) => `qz.recentReactions.v1.${server}.${userId}`,
  recentSearches: "qz.recentSearches",
  sidebarCollapsed: "qz.sidebar.collapsed",
  orgOpen: "qz.org.open",
  calMode: "qz.cal.mode",
  calShowLeave: "qz.cal.showLeave",
  calCompanyLeave: "qz.cal.companyLeave",
  calShowTasks: "qz.cal.showTasks",
  calInvitedHidden: "qz.cal.invitedHidden",
  calLast: "qz.cal.last",
  aiTranslateTo: "qz.ai.translateTo",
  aiTranslateTo2: "qz.ai.translateTo2",
  voiceNotesCaptions: "qz.voiceNotes.captions",
  voiceNotesCaptionLang: "qz.voiceNotes.captionLang",
  voiceNotesSpeakLang: "qz.voiceNotes.speakLang",
  voicePeers: "qz.voice.peers",
  voiceOrder: "qz.voice.order",
  voiceChat: "qz.voice.chat",
  mediaPrefs: "qz.media.prefs",
} as const;

function store(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readText(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Writes a text (or removes the key for null); false when the storage refused. */
export function writeText(key: string, value: string | null): boolean {
  try {
    const s = store();
    if (!s) return false;
    if (value === null) s.removeItem(key);
    else s.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** Reads a JSON value; anything unparsable or failing `valid` gives the fallback. */
export function readJson<T>(key: string, valid: (v: unknown) => v is T, fallback: T): T {
  const text = readText(key);
  if (text === null) return fallback;
  try {
    const value: unknown = JSON.parse(text);
    return valid(value) ? value : fallback;
  } catch {
    return fallback;
  }
}

export function writeJson(key: string, value: unknown): boolean {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return false;
  }
  return writeText(key, text);
}

export const isStringList = (v: unknown): v is string[] => Array.isArray(v) && v.every((x) => typeof x === "string");
export const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);
