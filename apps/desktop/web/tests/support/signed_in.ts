// Fake-shell answers of a stored login whose user has settled the terms.
import ready from "../data/ready.json";

export const settledConsent = {
  user_id: ready.me.user.id,
  terms_version: "terms-2026-12-01",
  terms_accepted: true,
  push: false,
  ai: false,
  push_version: "push-2026-12-15-1",
  ai_version: "ai-2026-12-14-1",
};

export const signedIn = {
  restore_session: { ok: { server_url: "https://127.0.0.1:8443", me: ready.me } },
  "api_call GET /users/@me/transfer-consent": { ok: settledConsent },
};
