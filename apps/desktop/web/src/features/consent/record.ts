// The consent record as this interface accepts it, and what follows from it.
import { isObject } from "../../state";

export const kPushVersion = "push-2026-12-15-1";
export const kAiVersion = "ai-2026-12-14-1";

export interface ConsentRecord {
  user_id: string;
  terms_version: string;
  terms_accepted: boolean;
  push: boolean | null;
  ai: boolean | null;
  push_version: string;
  ai_version: string;
}

const answer = (v: unknown): v is boolean | null => v === null || typeof v === "boolean";

/** The record when it belongs to this user and to the documents this interface knows. */
export function acceptRecord(value: unknown, userId: string): ConsentRecord | null {
  if (!isObject(value)) return null;
  const { user_id, terms_version, terms_accepted, push, ai, push_version, ai_version } = value;
  if (user_id !== userId || typeof terms_version !== "string" || terms_version === "") return null;
  if (typeof terms_accepted !== "boolean" || push_version !== kPushVersion || ai_version !== kAiVersion) return null;
  // An absent answer counts as not answered yet.
  const p = push === undefined ? null : push;
  const a = ai === undefined ? null : ai;
  if (!answer(p) || !answer(a)) return null;
  return { user_id, terms_version, terms_accepted, push: p, ai: a, push_version, ai_version };
}

export const termsRefused = (r: ConsentRecord) => !r.terms_accepted;
export const unanswered = (r: ConsentRecord) => r.push === null || r.ai === null;
export const isComplete = (r: ConsentRecord | null): boolean => !!r && r.terms_accepted && !unanswered(r);
export const isSavable = (draft: ConsentRecord | null, saving: boolean): boolean =>
  !!draft && draft.terms_accepted && draft.push !== null && draft.ai !== null && !saving;
