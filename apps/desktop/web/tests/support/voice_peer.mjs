// A person in a voice room made of the built page and the fake native side, for the scripts that
// fill a room from outside the test runner (the desktop voice run's second person, the room
// benchmark). `support` is tests/support/browser.ts as loaded by the script.

/** Chromium flags: fake camera and microphone, the microphone fed `wav`, sound without a gesture. */
export const fakeCapture = (wav) => [
  "--use-fake-device-for-media-stream",
  "--use-fake-ui-for-media-stream",
  `--use-file-for-fake-audio-capture=${wav}`,
  "--autoplay-policy=no-user-gesture-required",
];

/**
 * Opens the page signed in with the fixture's `ready` snapshot and enters `channel`'s voice room;
 * `joinRule` is the source of the fake's "voice_join" rule (it answers the room's address and
 * token). Resolves once the microphone is on.
 */
export async function enterRoom(support, session, origin, ready, channel, joinRule, initScripts = []) {
  const consent = { user_id: ready.me.user.id, terms_version: "terms-2026-12-01", terms_accepted: true, push: false, ai: false, push_version: "push-2026-12-15-1", ai_version: "ai-2026-12-14-1" };
  const app = await support.openApp(session, origin, { restore_session: { ok: { server_url: "https://127.0.0.1:8443", me: ready.me } } }, {
    initScripts: [
      ...initScripts,
      `(() => {
        const fake = window.__qzFake;
        fake.answer("voice_join", ${joinRule});
        fake.answer("api_call", (c) => c.args.path === "/users/@me/transfer-consent" ? { ok: ${JSON.stringify(consent)} }
          : c.args.path.endsWith("/voice/admission") ? { ok: { status: "approved" } } : { ok: null });
      })();`,
    ],
  });
  await app.emit("gateway://status", "connected");
  await app.emit("gateway://event", { t: "ready", d: ready });
  await app.page.locator(`.sidebar .channel-row[data-channel="${channel}"]`).first().click();
  await app.page.waitForSelector("main .voice-btn.mic.on", { timeout: 30_000 });
  return app;
}
