import { describe, expect, it } from "vitest";
import { Channel, CommandBridge, invoke, listen, sendFiles, uploadPicked, type PickedFile } from "../../src/bridge";
import { errorText, path, restRequest, restRequestKeepNulls } from "../../src/state";
import { settle, withFakeNative } from "../support/fake_bridge";

const box = withFakeNative();

describe("wire", () => {
  it("answers, rejections and events travel as data", async () => {
    box.fake.answer("build_info", { ok: { version: "1.0.0", default_server: null, update_server: null } });
    box.fake.answer("logout", { err: { code: "file", message: "삭제하지 못했습니다" } });
    box.fake.answer("check_update", { err: "업데이트 서버 오류" });
    expect(await invoke("build_info")).toEqual({ version: "1.0.0", default_server: null, update_server: null });
    await expect(CommandBridge.logout()).rejects.toEqual({ code: "file", message: "삭제하지 못했습니다" });
    await expect(invoke("check_update")).rejects.toBe("업데이트 서버 오류");
    const seen: unknown[] = [];
    const stop = listen("gateway://status", (p) => seen.push(p));
    box.fake.emit("gateway://status", "<img src=x onerror=alert(1)>");
    await settle();
    stop();
    box.fake.emit("gateway://status", "connected");
    await settle();
    expect(seen).toEqual(["<img src=x onerror=alert(1)>"]);
  });

  it("a callback channel carries messages only while its call runs", async () => {
    box.fake.answer("login", { held: true });
    const got: unknown[] = [];
    const done = CommandBridge.login("https://s", "admin", "pw", true, new Channel((m) => got.push(m)));
    await settle();
    const call = box.fake.callsOf("login")[0]!;
    expect(call.args).toEqual({ serverUrl: "https://s", login: "admin", password: "pw", autoLogin: true, visibility: { __channel: "1" } });
    box.fake.channelMessage("login", "visibility", ["q-1", false]);
    await settle();
    box.fake.release("login", { ok: { server_url: "https://s", me: {} } });
    await done;
    box.fake.channelMessage("login", "visibility", ["q-2", true]);
    await settle();
    expect(got).toEqual([["q-1", false]]);
  });

  it("argument objects of the bridge methods", async () => {
    const cases: [() => Promise<unknown>, string, Record<string, unknown>][] = [
      [() => CommandBridge.notificationStatus(), "notification_status", { request: false }],
      [() => CommandBridge.listMessages("c", { before: "m" }), "list_messages", { channelId: "c", before: "m", after: null, around: null }],
      [() => CommandBridge.sendMessage("c", "안녕"), "send_message", { channelId: "c", content: "안녕", replyTo: null, threadId: null, alsoInChannel: false }],
      [() => CommandBridge.setOverwrite("c", "role", "r", 2 ** 34, 1), "set_overwrite", { channelId: "c", kind: "role", targetId: "r", allow: 2 ** 34, deny: 1 }],
      [() => CommandBridge.downloadAttachment({ id: "a" }), "download_attachment", { attachment: { id: "a" }, library: false, noticeId: null }],
      [() => CommandBridge.previewDocument("a", true, "n"), "preview_document", { attachmentId: "a", library: true, noticeId: "n" }],
      [() => CommandBridge.setTrayUnread(3), "set_tray_unread", { count: 3 }],
      [() => CommandBridge.restoreSession(), "restore_session", {}],
    ];
    for (const [run, name, args] of cases) {
      await run();
      expect(box.fake.callsOf(name).at(-1)?.args, name).toEqual(args);
    }
  });
});

describe("REST requests", () => {
  it("the three query forms and the defaults", async () => {
    await restRequest("GET", "/search", { query: { q: "a", b: null, c: undefined } });
    await restRequestKeepNulls("GET", "/ai/usage", { query: { q: "a", b: null, c: undefined } });
    await restRequest("POST", "/users/@me/activity/seen");
    const sent = box.fake.callsOf("api_call").map((c) => JSON.parse(JSON.stringify(c.args)));
    expect(sent).toEqual([
      { method: "GET", path: "/search", query: { q: "a" }, body: null },
      { method: "GET", path: "/ai/usage", query: { q: "a", b: null }, body: null },
      { method: "POST", path: "/users/@me/activity/seen", query: null, body: null },
    ]);
  });

  it("every inserted value is one encoded path segment", () => {
    expect(path`/channels/${"c1"}/messages/${"m1"}/reactions/${"👍"}`).toBe("/channels/c1/messages/m1/reactions/%F0%9F%91%8D");
    expect(path`/users/@me/mcp/${"a/../../admin?x#y"}`).toBe("/users/@me/mcp/a%2F..%2F..%2Fadmin%3Fx%23y");
    for (const bad of ["", ".", ".."]) expect(() => path`/channels/${bad}/read`).toThrow("잘못된 요청 주소입니다.");
  });

  it("errorText of every kind of failure", () => {
    const cases: [unknown, string][] = [
      ["텍스트 오류", "텍스트 오류"],
      [new Error("실패"), "실패"],
      [{ code: "network", message: "서버에 연결할 수 없습니다: x" }, "서버에 연결할 수 없습니다: x"],
      [{ code: "forbidden", message: "missing permission: MANAGE_CHANNELS" }, "'채널 관리' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요."],
      [{ message: "missing permission: MANAGE_ORG" }, "'조직도 관리' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요."],
      ["missing permission: NO_SUCH_BIT", "이 작업을 할 권한이 없습니다."],
      ["missing permission: manage_org", "missing permission: manage_org"],
      [{ code: "x" }, "[object Object]"],
      [null, "null"],
      [undefined, "undefined"],
    ];
    for (const [value, text] of cases) expect(errorText(value)).toBe(text);
  });
});

describe("staging page files", () => {
  const pasted = (size: number, over: Partial<PickedFile> = {}): PickedFile => ({
    token: "",
    name: "붙여넣기.bin",
    size,
    content_type: "application/octet-stream",
    source: new Blob([new Uint8Array(size).map((_, i) => i % 251)]),
    ...over,
  });

  it("pieces of at most 1 MiB, strictly in order, then forgotten after an upload", async () => {
    let n = 0;
    box.fake.answer("begin_paste", () => ({ ok: `tok-${++n}` }));
    box.fake.answer("upload_picked", { ok: "att-1" });
    for (const [size, offsets] of [[1_048_576, ["0"]], [1_048_577, ["0", "1048576"]], [0, []]] as const) {
      box.fake.calls.length = 0;
      expect(await uploadPicked("c", pasted(size))).toBe("att-1");
      const pieces = box.fake.callsOf("append_paste");
      expect(pieces.map((c) => c.headers?.["x-offset"])).toEqual(offsets);
      expect(pieces.reduce((sum, c) => sum + (c.bytes?.length ?? 0), 0)).toBe(size);
      expect(box.fake.calls.map((c) => c.name).at(-1)).toBe("forget_files");
      expect(box.fake.callsOf("upload_picked")[0]?.args).toEqual({ channelId: "c", token: `tok-${n}` });
    }
    const last = box.fake.callsOf("append_paste").at(-1);
    expect(last?.bytes?.[0]).toBeUndefined();
  });

  it("only inline images go by server; in p2p mode images travel apart", async () => {
    let n = 0;
    box.fake.answer("begin_paste", () => ({ ok: `tok-${++n}` }));
    const image = (name: string) => pasted(10, { name, inlineImage: true, content_type: "image/png" });
    await sendFiles({ channelId: "c", files: [image("a.png"), image("b.png")], mode: "p2p", content: "" });
    await sendFiles({ channelId: "c", files: [image("c.png"), { token: "picked", name: "doc.pdf", size: 5, content_type: "application/pdf" }], mode: "p2p", content: "자료" });
    const [imagesOnly, mixed] = box.fake.callsOf("send_files").map((c) => c.args);
    expect(imagesOnly).toMatchObject({ mode: "server", tokens: ["tok-1", "tok-2"] });
    expect(imagesOnly).not.toHaveProperty("imageTokens");
    expect(mixed).toMatchObject({ mode: "p2p", tokens: ["picked"], imageTokens: ["tok-3"], content: "자료", replyTo: null, threadId: null, alsoInChannel: false });
    expect(box.fake.callsOf("forget_files")).toEqual([]);
  });

  it("a failed send forgets what it staged and rethrows", async () => {
    box.fake.answer("begin_paste", { ok: "tok-9" });
    box.fake.answer("send_files", { err: { code: "file", message: "보낼 파일이 없습니다" } });
    await expect(sendFiles({ channelId: "c", files: [pasted(3)], mode: "server", content: "" })).rejects.toMatchObject({ message: "보낼 파일이 없습니다" });
    await settle();
    expect(box.fake.callsOf("forget_files")[0]?.args).toEqual({ tokens: ["tok-9"] });
  });
});
