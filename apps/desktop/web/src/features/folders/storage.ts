// The folder record in local storage, per server and user, read defensively.
import { defaultFolders, isObject, readJson, StorageKeys, writeJson, type FolderRules, type FolderUsage, type Folders } from "../../state";

const isFoldersShape = (v: unknown): v is { rules: Record<string, unknown>; usage: Record<string, unknown> } =>
  isObject(v) && isObject(v.rules) && isObject(v.usage);

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

function readUsage(value: unknown): FolderUsage | null {
  if (!isObject(value) || !finite(value.since)) return null;
  const entry: FolderUsage = { since: value.since };
  if (finite(value.last)) entry.last = value.last;
  if (isObject(value.counts)) {
    const counts: Record<string, number> = {};
    for (const [day, n] of Object.entries(value.counts)) if (finite(n) && /^\d+$/.test(day)) counts[day] = n;
    entry.counts = counts;
  }
  if (typeof value.archived === "boolean") entry.archived = value.archived;
  if (finite(value.restored)) entry.restored = value.restored;
  return entry;
}

export function loadStoredFolders(server: string, userId: string): Folders {
  const stored = readJson(StorageKeys.channelFolders(server, userId), isFoldersShape, null);
  const folders = defaultFolders();
  if (!stored) return folders;
  const rules: FolderRules = { ...folders.rules };
  if (typeof stored.rules.enabled === "boolean") rules.enabled = stored.rules.enabled;
  for (const key of ["threshold", "frequent", "inactive", "archive"] as const) {
    const v = stored.rules[key];
    if (finite(v)) rules[key] = v;
  }
  const usage: Record<string, FolderUsage> = {};
  for (const [id, value] of Object.entries(stored.usage)) {
    const entry = readUsage(value);
    if (entry) usage[id] = entry;
  }
  return { rules, usage };
}

export const storeFolders = (server: string, userId: string, folders: Folders): boolean =>
  writeJson(StorageKeys.channelFolders(server, userId), { rules: folders.rules, usage: folders.usage });
