import { beforeEach, describe, expect, it } from "vitest";
import { addPending, apply, applyCloud, dropFiles, forgetDownload, reset, setPending, setTransferClock, transferStore, transferEvents } from "../../src/features/transfers/store";
import { limitText, pageFile, type PendingFile } from "../../src/features/transfers/files";
import { sessionStore } from "../../src/state";
import { baseState, Ids } from "../support/state_fixture";
import { settle, withFakeNative } from "../support/fake_bridge";

const box = withFakeNative();
let now = 0;
beforeEach(() => {
  reset();
  now = 1_000;
  setTransferClock(() => now);
});

const started = { kind: "started", id: "t1", mode: "p2p", direction: "send", filename: "a.zip", total: 4_000_000, peer: "u2", file_id: "f1" };
const picked = (n: number, type = "image/png", source = false): PendingFile[] =>
  Array.from({ length: n }, (_, i) => ({ token: `k${i}`, name: `f${i}`, size: 1, content_type: type, ...(source ? { source: new Blob() } : {}) }));

describe("transfer apply", () => {
  it("smooths the rate 0.7/0.3 and completes with the total", () => {
    apply({ kind: "progress", id: "t1", bytes: 5, total: 10 });
    expect(transferStore.getState().transfers).toEqual({});
    apply(started);
    now += 500;
    apply({ kind: "progress", id: "t1", bytes: 1_000_000, total: 4_000_000 });
    expect(transferStore.getState().transfers.t1?.rate).toBe(2_000_000);
    now += 1_000;
    apply({ kind: "progress", id: "t1", bytes: 2_000_000, total: 4_000_000 });
    expect(transferStore.getState().transfers.t1?.rate).toBeCloseTo(0.7 * 2_000_000 + 0.3 * 1_000_000);
    apply({ kind: "route", id: "t1", route: "relay" });
    apply({ kind: "completed", id: "t1" });
    expect(transferStore.getState().transfers.t1).toMatchObject({ state: "done", bytes: 4_000_000, route: "relay", endedAt: 2_500, error: null });
    expect(transferStore.getState().delivered.has("f1")).toBe(true);
    expect(transferStore.getState().byFile).toEqual({ f1: "t1" });
    forgetDownload("t1");
    expect(transferStore.getState().byFile).toEqual({});
  });

  it.each([
    ["no id", { kind: "started", mode: "server", direction: "send", total: 1 }],
    ["a text total", { ...started, total: "12" }],
    ["an unknown mode", { ...started, mode: "fax" }],
    ["not an object", "started"],
  ])("ignores a started event with %s", (_name, event) => {
    apply(event);
    expect(transferStore.getState().transfers).toEqual({});
  });

  it("ignores progress without numbers, never giving a NaN rate; keeps the error only on failure", () => {
    apply(started);
    now += 100;
    apply({ kind: "progress", id: "t1", bytes: "x" });
    apply({ kind: "progress", id: "t1", bytes: 100, total: null });
    expect(transferStore.getState().transfers.t1).toMatchObject({ bytes: 100, total: 4_000_000, rate: 1_000 });
    apply({ kind: "failed", id: "t1", error: "끊김" });
    expect(transferStore.getState().transfers.t1).toMatchObject({ state: "failed", error: "끊김" });
  });

  it("relay uploads: requested names the member, entries are created, cancelled removes", () => {
    sessionStore.setState(baseState());
    applyCloud({ kind: "requested", offer_id: "o1", requester: Ids.jiwoo });
    expect(transferStore.getState().notice).toBe("이지우님이 클라우드로 받기를 요청해 공유 파일을 클라우드에 올립니다.");
    applyCloud({ kind: "requested", offer_id: "o2", requester: "nobody" });
    expect(transferStore.getState().notice).toBe("받는 사람님이 클라우드로 받기를 요청해 공유 파일을 클라우드에 올립니다.");
    applyCloud({ kind: "uploading", offer_id: "o3", bytes: 5, total: 10 });
    applyCloud({ kind: "ready", offer_id: "o3", attachment_id: "a1" });
    expect(transferStore.getState().cloud.o3).toEqual({ state: "ready", bytes: 5, total: 10, error: null, attachmentId: "a1" });
    applyCloud({ kind: "cancelled", offer_id: "o3" });
    expect(transferStore.getState().cloud.o3).toBeUndefined();
  });
});

describe("send limits and dropped files", () => {
  it.each([
    [picked(10, "application/zip"), null],
    [[...picked(10), ...picked(1, "application/pdf")], "일반 파일이 포함되면 한 번에 10개까지 보낼 수 있습니다."],
    [picked(100, "IMAGE/HEIC"), null],
    [picked(101), "사진은 한 번에 100장까지 보낼 수 있습니다."],
    [picked(11, "image/svg+xml"), "일반 파일이 포함되면 한 번에 10개까지 보낼 수 있습니다."],
  ])("%#", (files, text) => expect(limitText(files)).toBe(text));

  it("refused files are forgotten natively, page-made ones are not", async () => {
    setPending({ channelId: Ids.general, files: picked(101) });
    await settle();
    expect(transferStore.getState()).toMatchObject({ pending: null, notice: "사진은 한 번에 100장까지 보낼 수 있습니다." });
    expect((box.fake.callsOf("forget_files")[0]?.args.tokens as string[]).length).toBe(101);
    setPending({ channelId: Ids.general, files: picked(2, "text/plain") });
    const seq = transferStore.getState().pending?.seq;
    addPending([...picked(9, "text/plain", true)]);
    expect(transferStore.getState().pending?.warning).toBe("일반 파일이 포함되면 한 번에 10개까지 보낼 수 있습니다.");
    await settle();
    expect(box.fake.callsOf("forget_files")).toHaveLength(1);
    setPending(null);
    await settle();
    expect(box.fake.callsOf("forget_files")[1]?.args.tokens).toEqual(["k0", "k1"]);
    setPending({ channelId: Ids.general, files: picked(1) });
    expect(transferStore.getState().pending?.seq).toBeGreaterThan(seq ?? 0);
  });

  it("a drop on a voice channel is refused; a list payload opens the dialog of the active channel", async () => {
    const stop = transferEvents();
    sessionStore.setState({ ...baseState(), activeId: Ids.voice });
    box.fake.emit("files://dropped", [{ token: "d1", name: "a.txt", size: 3, content_type: "text/plain" }]);
    await settle();
    expect(transferStore.getState().notice).toBe("이 채널에는 파일을 보낼 수 없습니다");
    expect(box.fake.callsOf("forget_files")[0]?.args.tokens).toEqual(["d1"]);
    box.fake.emit("files://dropped", { token: "x" });
    sessionStore.setState({ activeId: Ids.general });
    box.fake.emit("files://dropped", [{ token: "d2", name: "b.txt", size: 3, content_type: "text/plain" }]);
    box.fake.emit("files://drag", true);
    await settle();
    expect(transferStore.getState().pending).toMatchObject({ channelId: Ids.general, files: [{ token: "d2" }] });
    expect(transferStore.getState().dragActive).toBe(true);
    dropFiles([{ token: "d3", name: "c", size: 1, content_type: "text/plain" }]);
    expect(transferStore.getState().pending?.files.map((f) => f.token)).toEqual(["d2", "d3"]);
    sessionStore.setState({ phase: "login" });
    expect(transferStore.getState().pending).toBeNull();
    box.fake.answer("client_config", { ok: { max_upload_bytes: 1_048_576 } });
    box.fake.answer("p2p_shared", { ok: ["o1", 7] });
    sessionStore.setState({ phase: "app" });
    await settle();
    expect(transferStore.getState().maxUpload).toBe(1_048_576);
    expect([...transferStore.getState().shared]).toEqual(["o1"]);
    box.fake.answer("client_config", { ok: { max_upload_bytes: 2_097_152 } });
    box.fake.emit("gateway://event", { t: "client_config_changed" });
    await settle();
    expect(transferStore.getState().maxUpload).toBe(2_097_152);
    stop();
  });

  it.each([
    ["scan.TIF", "", "image/tiff", true],
    ["photo.jpg", "application/octet-stream", "image/jpeg", true],
    ["x.HEIC", "", "image/heic", true],
    ["notes.txt", "", "application/octet-stream", undefined],
    ["pic.png", "text/plain", "text/plain", undefined],
  ])("a page file %s of type %j becomes %s", (name, type, content, inline) => {
    const f = pageFile(new File(["abc"], name, { type }));
    expect([f.name, f.content_type, f.inlineImage, f.size, typeof f.token]).toEqual([name, content, inline, 3, "string"]);
  });
});
