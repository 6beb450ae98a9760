import { describe, expect, it } from "vitest";
import { withPermission, type Channel, type PermissionName } from "../../state";
import type { PendingFile } from "../transfers";
import { listedTransfers, messageFiles, offerStatus, percent, retentionView, sendMode, sizeText, type OfferFacts } from "./logic";

const MiB = 1024 * 1024;
const perms = (...names: PermissionName[]) => names.reduce((set, n) => withPermission(set, n, true), 0);
const all = perms("SEND_MESSAGES", "SEND_IN_THREADS", "ATTACH_FILES", "SHARE_P2P");
const dm = (my_permissions = all): Channel => ({ id: "d", kind: "dm", name: "", my_permissions });
const text = (my_permissions = all): Channel => ({ id: "c", kind: "text", name: "일반", my_permissions, membership: {} });
const photo = (i: number, size = 1000): PendingFile => ({ token: `p${i}`, name: `p${i}.jpg`, size, content_type: "image/jpeg" });
const doc = (size: number): PendingFile => ({ token: "d", name: "보고서.pdf", size, content_type: "application/pdf" });
const photos = (n: number) => Array.from({ length: n }, (_, i) => photo(i));

describe("send mode", () => {
  it.each([
    { name: "eleven photos in a DM go by server", files: photos(11), channel: dm(), mode: "server", offered: false },
    { name: "a 30 MiB document in a DM with a 25 MiB limit goes direct", files: [doc(30 * MiB)], channel: dm(), mode: "p2p", offered: true, tooBig: true },
    { name: "a small document in a DM defaults to direct", files: [doc(MiB)], channel: dm(), mode: "p2p", offered: true },
    { name: "the user's server pick wins when possible", files: [doc(MiB)], channel: dm(), picked: "server", mode: "server", offered: true },
    { name: "photos only in a DM prefer the server", files: photos(2), channel: dm(), mode: "server", offered: false },
    { name: "a document in a channel uploads", files: [doc(MiB)], channel: text(), mode: "server", offered: false },
    { name: "too big in a channel: nothing", files: [doc(30 * MiB)], channel: text(), mode: null },
    { name: "eleven documents: nothing", files: Array.from({ length: 11 }, () => doc(1)), channel: text(), mode: null },
    { name: "101 photos: nothing", files: photos(101), channel: text(), mode: null },
    { name: "no attach right in a DM: direct only", files: [doc(1)], channel: dm(perms("SEND_MESSAGES", "SHARE_P2P")), mode: "p2p" },
    { name: "no send right: nothing", files: [doc(1)], channel: dm(perms("ATTACH_FILES", "SHARE_P2P")), mode: null },
    { name: "mixed photo and document in a DM: direct with the image uploaded", files: [photo(1), doc(MiB)], channel: dm(), mode: "p2p", offered: true },
    { name: "mixed without the attach right: images cannot be uploaded, document goes direct", files: [photo(1), doc(MiB)], channel: dm(perms("SEND_MESSAGES", "SHARE_P2P")), mode: "p2p" },
  ] as const)("$name", (c) => {
    const r = sendMode({ files: c.files, channel: c.channel, maxUpload: 25 * MiB, picked: "picked" in c ? c.picked : null });
    expect(r.mode).toBe(c.mode);
    if ("offered" in c) expect(r.offered).toBe(c.offered);
    if ("tooBig" in c) expect(r.tooBig).toBe(true);
  });

  it("marks inline images only when uploading is allowed and within 10 MiB and the limit", () => {
    const files = [photo(1), photo(2, 11 * MiB), photo(3, 0), doc(1)];
    expect(sendMode({ files, channel: text(), maxUpload: null }).files.map((f) => f.inlineImage)).toEqual([true, false, false, false]);
    expect(sendMode({ files, channel: text(), maxUpload: 500 }).files.map((f) => f.inlineImage)).toEqual([false, false, false, false]);
    expect(sendMode({ files, channel: dm(perms("SEND_MESSAGES", "SHARE_P2P")), maxUpload: null }).files.some((f) => f.inlineImage)).toBe(false);
  });

  it("a thread needs the thread send right", () => {
    const channel = text(perms("SEND_MESSAGES", "ATTACH_FILES"));
    expect(sendMode({ files: [doc(1)], channel, maxUpload: null }).mode).toBe("server");
    expect(sendMode({ files: [doc(1)], channel, threadId: "t", maxUpload: null }).mode).toBe(null);
  });
});

describe("sizes and percents", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [99.94 * 1024, "99.9 KB"],
    [99.96 * 1024, "100 KB"],
    [100 * 1024, "100 KB"],
    [1023.9 * 1024, "1024 KB"],
    [25 * MiB, "25.0 MB"],
    [150 * MiB, "150 MB"],
    [3 * 1024 * MiB, "3.0 GB"],
    [2 * 1024 * 1024 * MiB, "2.0 TB"],
    [-5, "0 B"],
  ])("%d bytes read %s", (bytes, want) => expect(sizeText(bytes)).toBe(want));

  it.each([
    [0, 0, 0],
    [50, 0, 0],
    [1, 3, 33],
    [2, 3, 66],
    [999, 1000, 99],
    [1000, 1000, 100],
    [2000, 1000, 100],
    [5, -1, 0],
  ])("%d of %d is %d %", (bytes, total, want) => expect(percent(bytes, total)).toBe(want));
});

describe("offer states", () => {
  const base: OfferFacts = { withdrawn: false, shared: false, delivered: false, cloud: null, sending: false, lastSend: null, waitedMs: 0, cloudDownload: null, receiving: false, senderName: "김민지" };
  const cloud = (state: "waiting" | "uploading" | "ready" | "failed", bytes = 0, total = 0, error: string | null = null) => ({ state, bytes, total, error });
  it.each([
    ["withdrawn beats everything", { withdrawn: true, shared: true, sending: true }, "공유가 중지된 파일입니다"],
    ["sharer's cloud upload", { shared: true, cloud: cloud("uploading", 1, 4) }, "클라우드에 올리는 중 25%"],
    ["sharer's cloud upload failed", { shared: true, cloud: cloud("failed", 0, 0, "disk") }, "클라우드 업로드 실패"],
    ["sharer's cloud upload cancelled", { shared: true, cloud: cloud("failed", 0, 0, "cancelled") }, "클라우드 업로드 취소됨"],
    ["sending", { shared: true, sending: true, delivered: true }, "보내는 중"],
    ["delivered", { shared: true, delivered: true, lastSend: "failed" }, "전송 완료"],
    ["last send failed", { shared: true, lastSend: "failed" }, "직접 전송 실패"],
    ["last send cancelled", { shared: true, lastSend: "cancelled" }, "직접 전송 실패"],
    ["waiting under 10 s", { shared: true, waitedMs: 9_999 }, "상대방 응답 대기 중"],
    ["no answer at 10 s", { shared: true, waitedMs: 10_000 }, "상대방 응답 없음"],
    ["receiver asked the cloud", { cloud: cloud("waiting") }, "김민지님 PC에 클라우드 업로드를 요청하는 중…"],
    ["receiver sees the upload before sizes", { cloud: cloud("uploading") }, "김민지님 PC에서 클라우드에 올리는 중 …"],
    ["receiver sees the upload", { cloud: cloud("uploading", 1, 2) }, "김민지님 PC에서 클라우드에 올리는 중 50%"],
    ["cloud copy received", { cloud: cloud("ready"), cloudDownload: { state: "done", percent: 100 } }, "클라우드에서 받았습니다"],
    ["cloud copy downloading", { cloud: cloud("ready"), cloudDownload: { state: "active", percent: 40 } }, "클라우드에서 받는 중 40%"],
    ["direct receive starting", { receiving: true }, "받는 중"],
    ["receiver default", {}, "김민지님에게 직접 받기"],
    ["unknown sender", { senderName: "" }, "보낸 사람님에게 직접 받기"],
  ] as const)("%s", (_, over, want) => expect(offerStatus({ ...base, ...over } as OfferFacts)).toBe(want));
});

describe("message files", () => {
  const att = (id: string, content_type: string, size = 10) => ({ id: /^[a-z]$/.test(id) ? `0190aaaa-0000-7000-8000-00000000000${id}` : id, filename: id, content_type, size });
  it("forms an album only when every attachment is a photo, leaving unpreviewable photos as cards", () => {
    const m = { attachments: [att("a", "image/png"), att("b", "IMAGE/JPEG"), att("c", "image/heic")], p2p_files: [] };
    const r = messageFiles(m);
    expect(r.album.map((a) => a.filename)).toEqual(["a", "b"]);
    expect(r.cards.map((a) => a.filename)).toEqual(["c"]);
    expect(messageFiles({ attachments: [att("a", "image/png"), att("d", "application/pdf")] }).album).toEqual([]);
    expect(messageFiles({ attachments: [att("a", "image/png")] }).cards.map((a) => a.filename)).toEqual(["a"]);
  });
  it("leaves attachments whose id is not a UUID out of the album", () => {
    const r = messageFiles({ attachments: [att("a", "image/png"), att("../../etc", "image/png"), att("b", "image/png")] });
    expect(r.album.map((a) => a.filename)).toEqual(["a", "b"]);
    expect(r.cards.map((a) => a.filename)).toEqual(["../../etc"]);
  });
  it("hides an offer whose cloud copy is attached", () => {
    const offer = (offer_id: string, cloud_attachment_id?: string) => ({ offer_id, filename: "f", content_type: "x", size: 1, cloud_attachment_id });
    const r = messageFiles({ attachments: [att("doc-a", "application/pdf")], p2p_files: [offer("o1", "doc-a"), offer("o2", "z"), offer("o3")] as never });
    expect(r.offers.map((o) => o.offer_id)).toEqual(["o2", "o3"]);
  });
});

describe("retention and the transfer list", () => {
  const at = Date.parse("2026-03-01T00:00:00Z");
  it("switches to expired at the instant and re-checks within a day", () => {
    const r = { expires_at: "2026-03-01T09:00:00+09:00", extensions: 1 };
    expect(retentionView(r, at - 1)).toMatchObject({ expired: false, recheckMs: 1, extensions: 1 });
    expect(retentionView(r, at)).toMatchObject({ expired: true, recheckMs: null });
    expect(retentionView(r, at - 5 * 86_400_000)?.recheckMs).toBe(86_400_000);
    expect(retentionView(r, at - 1, 2)?.extensions).toBe(2);
  });
  it.each([null, "x", { expires_at: "어제" }, { expires_at: 5 }])("treats %j as no retention", (r) => expect(retentionView(r, at)).toBeNull());

  it("lists active, failed and recently ended transfers, oldest first", () => {
    const t = (id: string, state: "active" | "done" | "failed" | "cancelled", startedAt: number, endedAt: number | null = null) => ({ id, state, startedAt, endedAt });
    const list = [t("done-old", "done", 1, 1000), t("act", "active", 5), t("fail", "failed", 2, 10), t("cancel-new", "cancelled", 3, 4000), t("done-new", "done", 0, 4500)];
    expect(listedTransfers(list, 7000).map((x) => x.id)).toEqual(["done-new", "fail", "cancel-new", "act"]);
    expect(listedTransfers(list, 10_500).map((x) => x.id)).toEqual(["fail", "act"]);
  });
});
