// Server requests through the native pass-through, the one conversion of any failure into
// the text the user sees, and the path builder that keeps server text out of a request's target.
import { invoke } from "../bridge";
import { permissionDeniedText } from "./permissions";

export type Method = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

export interface RestOptions {
  query?: Record<string, unknown> | null;
  body?: unknown;
}

function dropNulls(query: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(query)) if (v !== null && v !== undefined) out[k] = v;
  return out;
}

function call<T>(method: Method, path: string, query: Record<string, unknown> | null, body: unknown): Promise<T> {
  return invoke<T>("api_call", { method, path, query, body: body === undefined ? null : body });
}

/** Sends one server request; query entries that are null or absent are left out. */
export function restRequest<T = unknown>(method: Method, path: string, options: RestOptions = {}): Promise<T> {
  return call<T>(method, path, options.query ? dropNulls(options.query) : null, options.body);
}

/** The form used by the AI and voice-note requests: null query entries are sent as null. */
export function restRequestKeepNulls<T = unknown>(method: Method, path: string, options: RestOptions = {}): Promise<T> {
  return call<T>(method, path, options.query ?? null, options.body);
}

/** The form used by the calendar, task and leave requests: empty texts are left out too. */
export function plannerRequest<T = unknown>(method: Method, path: string, options: RestOptions = {}): Promise<T> {
  const query = options.query ? Object.fromEntries(Object.entries(dropNulls(options.query)).filter(([, v]) => v !== "")) : null;
  return call<T>(method, path, query, options.body);
}

/**
 * Builds a request path, encoding every inserted value as one path segment, so no server
 * text can re-target a request: path`/channels/${id}/messages/${mid}/reactions/${emoji}`.
 */
export function path(strings: TemplateStringsArray, ...values: (string | number)[]): string {
  let out = strings[0] ?? "";
  values.forEach((value, i) => {
    const text = String(value);
    // "." and ".." are path steps, and an empty value would join two slashes.
    if (text === "" || text === "." || text === "..") throw new Error("잘못된 요청 주소입니다.");
    out += encodeURIComponent(text) + (strings[i + 1] ?? "");
  });
  return out;
}

/** Whether a value is a UUID in its text form: ids that name files in the shell's addresses. */
export const isUuid = (v: unknown): v is string => typeof v === "string" && /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i.test(v);

/** The text shown for any failure. */
export function errorText(error: unknown): string {
  let text: string;
  if (typeof error === "object" && error !== null && "message" in error) {
    text = String((error as { message: unknown }).message);
  } else {
    text = String(error);
  }
  return permissionDeniedText(text) ?? text;
}

/** Whether a failure is a finished download whose file is gone. */
export function isFileMissing(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { code?: unknown }).code === "file_missing";
}
