// Two people in one voice room through the dev server's media room, each chromium fed its own
// Korean speech: they hear each other, see who speaks, a mute silences, a screen share arrives,
// and a moderator's removal ends the other's room.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, openApp, outputDir, screenshot, serveDist, type AppPage, type BrowserSession } from "../support/browser";
import { settledConsent } from "../support/signed_in";
import { Ids } from "../support/state_fixture";

interface Client {
  sealed(method: string, path: string, body?: unknown): Promise<{ status: number; json: unknown }>;
  gateway(): Promise<Gateway>;
}
interface Gateway {
  items: ({ kind: "event"; t: string; d: unknown } | { kind: string })[];
  ws: { on(e: "message", f: () => void): void };
  event(t: string, ms?: number): Promise<{ d: { me: unknown } }>;
  close(): void;
}
interface SignedIn {
  fx: { server: { port: number }; stop(): Promise<void> };
  admin: Client;
  jiwoo: Client;
}
const fixture = new URL("../../../../../tools/devserver/dist/test/support/fixture.js", import.meta.url).href;
const { startSignedIn } = (await import(/* @vite-ignore */ fixture)) as { startSignedIn: () => Promise<SignedIn> };

// Records the tracks the page receives so the test can listen to them, and keeps a rolling
// loudness of the remote audio (max RMS over the last half second).
const listenScript = `(() => {
  const Base = window.RTCPeerConnection;
  const tracks = [];
  window.__qzRemoteTracks = tracks;
  window.RTCPeerConnection = class extends Base {
    constructor(...args) { super(...args); this.addEventListener("track", (e) => tracks.push(e.track)); }
  };
  window.__qzListen = () => {
    if (window.__qzLevel) return;
    const ctx = new AudioContext();
    const samples = [];
    let meters = [];
    window.__qzLevel = () => Math.max(0, ...samples.filter((s) => s.at > performance.now() - 500).map((s) => s.rms));
    setInterval(() => {
      const live = tracks.filter((t) => t.kind === "audio" && t.readyState === "live");
      if (live.length !== meters.length) {
        meters = live.map((t) => {
          const a = ctx.createAnalyser();
          a.fftSize = 2048;
          ctx.createMediaStreamSource(new MediaStream([t])).connect(a);
          return a;
        });
      }
      const buf = new Float32Array(2048);
      let rms = 0;
      for (const a of meters) {
        a.getFloatTimeDomainData(buf);
        rms = Math.max(rms, Math.sqrt(buf.reduce((s, v) => s + v * v, 0) / buf.length));
      }
      samples.push({ at: performance.now(), rms });
      while (samples.length > 40) samples.shift();
    }, 40);
  };
})();`;

function speech(name: string, voice: string, text: string): string {
  mkdirSync(outputDir, { recursive: true });
  const raw = join(outputDir, `${name}-raw.wav`);
  const wav = join(outputDir, `${name}.wav`);
  execFileSync("espeak-ng", ["-v", voice, "-w", raw, text]);
  execFileSync("sox", [raw, "-r", "48000", "-c", "1", wav, "pad", "0.3", "0.3"]);
  return wav;
}

let dev: SignedIn;
let server: Awaited<ReturnType<typeof serveDist>>;
const sessions: BrowserSession[] = [];
const gateways: Gateway[] = [];
let admin: AppPage;
let jiwoo: AppPage;

/** A page signed in as `who`: REST and "voice_join" answered by the dev server, its gateway events passed on. */
async function signedInPage(session: BrowserSession, who: Client): Promise<AppPage> {
  const gw = await who.gateway();
  gateways.push(gw);
  const ready = (await gw.event("ready", 10_000)) as { d: { me: { user: { id: string } } } };
  const consent = { ...settledConsent, user_id: ready.d.me.user.id };
  const devApi = async (a: { method: string; path: string; query?: Record<string, unknown> | null; body?: unknown }) => {
    const query = a.query ? `?${new URLSearchParams(Object.entries(a.query).filter(([, v]) => v !== undefined && v !== null).map(([k, v]) => [k, String(v)]))}` : "";
    const r = await who.sealed(a.method, `${a.path}${query}`, a.body ?? undefined);
    return r.status < 300 ? { ok: r.json ?? null } : { err: r.json ?? { code: "http", message: String(r.status) } };
  };
  const app = await openApp(
    session,
    server.origin,
    { restore_session: { ok: { server_url: `https://127.0.0.1:${dev.fx.server.port}`, me: ready.d.me } } },
    {
      expose: { __devApi: devApi },
      initScripts: [
        listenScript,
        `(() => {
          const fake = window.__qzFake;
          fake.answer("api_call", (c) => c.args.method === "GET" && c.args.path === "/users/@me/transfer-consent"
            ? { ok: ${JSON.stringify(consent)} } : window.__devApi(c.args));
          fake.answer("voice_join", (c) => window.__devApi({ method: "POST", path: "/channels/" + c.args.channelId + "/voice/join" }));
        })();`,
      ],
    },
  );
  await app.emit("gateway://status", "connected");
  await app.emit("gateway://event", { t: "ready", d: ready.d });
  let passed = gw.items.length;
  gw.ws.on("message", () => {
    for (const item of gw.items.slice(passed)) if (item.kind === "event" && "t" in item && item.t !== "ready") void app.emit("gateway://event", { t: item.t, d: item.d });
    passed = gw.items.length;
  });
  await app.page.waitForSelector(".app-frame", { state: "attached" });
  return app;
}

async function enterRoom(app: AppPage): Promise<void> {
  await app.page.locator(`.sidebar .channel-row[data-channel="${Ids.voice}"]`).first().click();
  await app.page.waitForSelector("main .voice-btn.mic.on", { timeout: 20_000 });
  await app.page.evaluate(() => (window as unknown as { __qzListen: () => void }).__qzListen());
}

const level = (app: AppPage) => app.page.evaluate(() => (window as unknown as { __qzLevel?: () => number }).__qzLevel?.() ?? 0);
const untilLoud = (app: AppPage) =>
  app.page.waitForFunction(() => ((window as unknown as { __qzLevel?: () => number }).__qzLevel?.() ?? 0) > 0.01, null, { timeout: 20_000, polling: 100 });
const untilQuiet = (app: AppPage) =>
  app.page.waitForFunction(() => ((window as unknown as { __qzLevel?: () => number }).__qzLevel?.() ?? 1) < 0.002, null, { timeout: 20_000, polling: 100 });

beforeAll(async () => {
  const voices = [speech("room-admin", "ko", "안녕하세요. 회의를 시작하겠습니다."), speech("room-jiwoo", "ko+f3", "네, 잘 들립니다. 이지우입니다.")];
  dev = await startSignedIn();
  server = await serveDist();
  for (const wav of voices) {
    sessions.push(
      await launchBrowser([
        "--use-fake-device-for-media-stream",
        "--use-fake-ui-for-media-stream",
        `--use-file-for-fake-audio-capture=${wav}`,
        "--autoplay-policy=no-user-gesture-required",
        "--auto-select-desktop-capture-source=Entire screen",
      ]),
    );
  }
  admin = await signedInPage(sessions[0]!, dev.admin);
  jiwoo = await signedInPage(sessions[1]!, dev.jiwoo);
}, 90_000);

afterAll(async () => {
  for (const g of gateways) g.close();
  for (const s of sessions) await s.close();
  await server?.close();
  await dev?.fx.stop();
});

describe("one voice room, two people", () => {
  it("each hears the other and sees who speaks", async () => {
    await enterRoom(admin);
    await enterRoom(jiwoo);
    await untilLoud(jiwoo);
    await untilLoud(admin);
    await jiwoo.page.waitForSelector(`.voice-tile.speaking[data-user="${Ids.admin}"]`, { timeout: 20_000 });
    await admin.page.waitForSelector(`.voice-tile.speaking[data-user="${Ids.jiwoo}"]`, { timeout: 20_000 });
    await screenshot(jiwoo.page, "voice-room-two-people");
  }, 60_000);

  it("a mute silences the speaker for the other", async () => {
    await admin.page.locator("main .voice-btn.mic").click();
    await admin.page.waitForSelector("main .voice-btn.mic.off");
    await untilQuiet(jiwoo);
    await jiwoo.page.waitForSelector(`.voice-tile[data-user="${Ids.admin}"]:not(.speaking)`, { timeout: 10_000 });
    expect(await level(admin)).toBeGreaterThan(0);
  }, 40_000);

  it("a screen share reaches the other page", async () => {
    await admin.page.locator("main .voice-btn.screen").click();
    await jiwoo.page.waitForFunction(() => {
      const v = document.querySelector<HTMLVideoElement>(".voice-tile.screen video");
      return !!v && v.videoWidth > 0;
    }, null, { timeout: 20_000, polling: 200 });
    await screenshot(jiwoo.page, "voice-room-screen-share");
    await admin.page.locator("main .voice-btn.screen").click();
    await jiwoo.page.waitForSelector(".voice-tile.screen", { state: "detached", timeout: 15_000 });
  }, 40_000);

  it("a moderator's removal ends the other's room with the removal text", async () => {
    await admin.page.locator(`.voice-tile[data-user="${Ids.jiwoo}"] .voice-tile-menu`).click();
    await admin.page.getByRole("button", { name: "내보내기", exact: true }).click();
    await admin.page.getByRole("button", { name: "통화에서 내보낼까요?" }).click();
    await jiwoo.page.waitForFunction(() => document.querySelector(".voice-notice")?.textContent === "관리자가 음성 채널에서 나를 내보냈습니다.", null, { timeout: 15_000 });
    await jiwoo.page.waitForSelector("main .voice-btn.mic", { state: "detached" });
    await admin.page.waitForSelector(`.voice-tile[data-user="${Ids.jiwoo}"]`, { state: "detached", timeout: 15_000 });
    for (const app of [admin, jiwoo]) {
      expect(app.seen.violations).toEqual([]);
      expect(app.seen.errors).toEqual([]);
    }
  }, 40_000);
});
