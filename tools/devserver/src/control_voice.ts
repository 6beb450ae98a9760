// Control calls for voice tests: decide a pending admission or microphone request, and add a
// line to a live voice note as if speech recognition had produced it.
import { ControlError } from "./control_error.js";
import type { Json } from "./json.js";
import type { App } from "./rest/common.js";
import { decide, pushLine } from "./rest/voice.js";


export function decideRequest(app: App, body: Record<string, unknown>): Json {
    const vs = app.store.voice;
    const id = body["request_id"];
    const r = typeof id === "string" ? vs.requests.get(id) : [...vs.requests.values()].find((x) => x.status === "pending");
    if (!r || r.status !== "pending" || typeof body["approve"] !== "boolean") throw new ControlError(400, "no such pending request, or approve is not a bool");
    decide(app, r, body["approve"]);
    return { id: r.id, status: r.status };
}

export function noteLine(app: App, body: Record<string, unknown>): Json {
    const vs = app.store.voice;
    const noteId = typeof body["note_id"] === "string" ? body["note_id"] : [...vs.notes.values()].find((n) => n.status === "live")?.id;
    const user = typeof body["user_id"] === "string" ? body["user_id"] : null;
    const text = body["text"];
    if (!noteId || typeof text !== "string") throw new ControlError(400, "note_id of a live note and text are required");
    const line = pushLine(app, noteId, user, text, typeof body["duration_ms"] === "number" ? body["duration_ms"] : 1_000);
    if (!line) throw new ControlError(400, "no live note");
    return { ...line, segments: segmentsOf(app, noteId) };
}

function segmentsOf(app: App, noteId: string): Json {
    return app.store.voice.segments.filter((s) => s.note_id === noteId).map((s) => ({ user_id: s.user_id, bytes: s.bytes.length, duration_ms: s.duration_ms, header: s.bytes.subarray(0, 44).toString("base64") }));
}

/** The segments uploaded to a note so far, without adding a line. */
export function noteSegments(app: App, body: Record<string, unknown>): Json {
    if (typeof body["note_id"] !== "string") throw new ControlError(400, "note_id is required");
    return { segments: segmentsOf(app, body["note_id"]) };
}

export function mediaRoom(app: App, body: Record<string, unknown>): Json {
    const room = body["channel_id"];
    if (typeof room !== "string" || !app.media) throw new ControlError(400, "channel_id is required, and the media room must run");
    return { members: app.media.describe(room), refused: app.media.refused };
}
