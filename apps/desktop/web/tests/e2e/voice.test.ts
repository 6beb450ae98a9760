// The voice screens on the built page with a scripted media room whose local tracks come from
// chromium's fake devices, fed with Korean speech: call prompt, call view, gallery, devices
// dialog with the microphone level, lobby, and voice-note segments with their WAV header.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import ready from "../data/ready.json";
import { bundleScript } from "../support/fake_script";
import { launchBrowser, openApp, outputDir, screenshot, serveDist, type AppPage, type BrowserSession } from "../support/browser";
import { settledConsent } from "../support/signed_in";
import { Ids } from "../support/state_fixture";

let server: Awaited<ReturnType<typeof serveDist>>;
let session: BrowserSession;
let app: AppPage;

const noteId = "3e6c1a52-9d0b-4f7e-8a21-00000000aa01";
const creds = { url: "ws://127.0.0.1:7880", token: "room-token", mute_on_join: false };
const attached = { state: "attached" } as const;
const consent = { ...settledConsent, ai: true };

function speechWav(): string {
  mkdirSync(outputDir, { recursive: true });
  const raw = join(outputDir, "voice-ko-raw.wav");
  const wav = join(outputDir, "voice-ko.wav");
  execFileSync("espeak-ng", ["-v", "ko", "-w", raw, "안녕하세요. 오늘 회의를 시작하겠습니다."]);
  execFileSync("sox", [raw, "-r", "48000", "-c", "1", wav, "pad", "1", "1.5"]);
  return wav;
}

type Routes = Record<string, { ok?: unknown; err?: unknown }>;

async function serve(routes: Routes): Promise<void> {
  await app.page.evaluate((table) => {
    const fake = (window as unknown as { __qzFake: { answer: (n: string, r: unknown) => void } }).__qzFake;
    fake.answer("api_call", (c: { args: { method: string; path: string } }) => table[`${c.args.method} ${c.args.path}`] ?? { ok: null });
  }, routes);
}

beforeAll(async () => {
  const wav = speechWav();
  server = await serveDist();
  session = await launchBrowser([
    "--use-fake-device-for-media-stream",
    "--use-fake-ui-for-media-stream",
    `--use-file-for-fake-audio-capture=${wav}`,
    "--autoplay-policy=no-user-gesture-required",
  ]);
  app = await openApp(
    session,
    server.origin,
    {
      restore_session: { ok: { server_url: "https://127.0.0.1:8443", me: ready.me } },
      voice_join: { ok: creds },
      // Consent already given, so the start-up gate lets the workspace through.
      "api_call GET /users/@me/transfer-consent": { ok: consent },
    },
    { initScripts: [await bundleScript("./voice_room_entry.ts")] },
  );
  await app.page.evaluate((script) => ((window as unknown as { __qzRoomScript: unknown }).__qzRoomScript = script), { identity: Ids.admin, peers: [Ids.jiwoo] });
  await app.emit("gateway://status", "connected");
  await app.emit("gateway://event", { t: "ready", d: ready });
  await app.page.waitForSelector(".app-frame", attached);
}, 60_000);

afterAll(async () => {
  await app?.page.context().close();
  await session?.close();
  await server?.close();
});

describe("voice screens", () => {
  it("an incoming call prompts, and accepting enters the call view", async () => {
    await serve({
      [`PUT /channels/${Ids.dm}/voice/calls/call-1`]: { ok: null },
      [`POST /channels/${Ids.dm}/voice/join`]: { ok: creds },
      "GET /ai/status": { ok: { voice_notes: true, languages: [{ code: "en", name: "English" }] } },
    });
    await app.emit("gateway://event", { t: "dm_call", d: { id: "call-1", channel_id: Ids.dm, caller_id: Ids.jiwoo, callee_id: Ids.admin, status: "ringing" } });
    await app.page.waitForSelector(".call-prompt");
    expect(await app.page.textContent(".call-prompt")).toContain("음성 통화 요청이 왔습니다");
    await screenshot(app.page, "voice-call-prompt");
    await app.page.getByRole("button", { name: "수락" }).click();
    await app.page.waitForSelector(".voice-call");
    expect(await app.page.locator(".voice-tile").count()).toBe(2);
    expect(await app.page.textContent(".voice-room-header")).toContain("음성 통화 중");
    await screenshot(app.page, "voice-call-view");
  });

  it("a moderator's move opens the voice room, whose microphone uploads speech segments", async () => {
    await serve({
      [`POST /channels/${Ids.voice}/voice/admission`]: { ok: { status: "approved" } },
      "GET /ai/status": { ok: { voice_notes: true, languages: [] } },
      "GET /ai/voice-notes/live": {
        ok: { note: { id: noteId, channel_id: Ids.voice, started_by: Ids.jiwoo, started_at: "2026-12-31T00:00:00Z", status: "live", speakers: [] }, lines: [] },
      },
    });
    await app.emit("gateway://event", { t: "voice_move", d: { from_channel_id: Ids.dm, channel_id: Ids.voice, moved_by: Ids.jiwoo } });
    await app.page.waitForFunction(() => document.querySelector(".voice-room-header h2")?.textContent === "회의실");
    await app.page.waitForSelector(".voice-note-banner");
    await app.page.waitForSelector(".voice-btn.mic.on");
    await screenshot(app.page, "voice-gallery");
    const segment = await app.page.waitForFunction(
      (id) => {
        const fake = (window as unknown as { __qzFake: { calls: { name: string; args: { path?: string; body?: { audio: string; duration_ms: number } } }[] } }).__qzFake;
        return fake.calls.find((c) => c.name === "api_call" && c.args.path === `/ai/voice-notes/${id}/segments`)?.args.body ?? null;
      },
      noteId,
      { timeout: 20_000 },
    );
    const body = (await segment.jsonValue()) as { audio: string; duration_ms: number; ago_ms: number };
    const wav = Buffer.from(body.audio, "base64");
    const header = [wav.toString("ascii", 0, 4), wav.readUInt32LE(4), wav.toString("ascii", 8, 16), wav.readUInt32LE(16), wav.readUInt16LE(20), wav.readUInt16LE(22)];
    expect(header).toEqual(["RIFF", wav.length - 8, "WAVEfmt ", 16, 1, 1]);
    expect([wav.readUInt32LE(24), wav.readUInt32LE(28), wav.readUInt16LE(32), wav.readUInt16LE(34), wav.toString("ascii", 36, 40), wav.readUInt32LE(40)]).toEqual([
      16_000, 32_000, 2, 16, "data", wav.length - 44,
    ]);
    expect(body.duration_ms).toBeCloseTo(((wav.length - 44) / 2 / 16_000) * 1_000, 6);
    expect(body.ago_ms).toBeGreaterThanOrEqual(0);
  }, 40_000);

  it("the devices dialog shows the live microphone level", async () => {
    await app.page.getByRole("button", { name: "음성 · 영상 설정 (장치 선택)" }).first().click();
    await app.page.waitForSelector(".voice-devices");
    await app.page.getByRole("button", { name: "마이크 테스트" }).click();
    await app.page.waitForFunction(() => Number(document.querySelector(".voice-level")?.getAttribute("data-level")) > 0.1, null, { timeout: 10_000 });
    await screenshot(app.page, "voice-devices-dialog");
    await app.page.getByRole("button", { name: "완료" }).click();
  });

  it("leaving shows the lobby card of the voice room", async () => {
    await app.page.locator(".voice-controls .leave").click();
    await app.page.waitForSelector(".voice-lobby .voice-join");
    expect(await app.page.textContent(".voice-join")).toMatch(/참여하기|시작하기/);
    await screenshot(app.page, "voice-lobby");
    expect(app.seen.violations).toEqual([]);
    expect(app.seen.errors).toEqual([]);
  });
});
