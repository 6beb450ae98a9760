import { beforeEach, describe, expect, it } from "vitest";
import { withPermission, type Channel } from "../../state";
import { reset, transferStore, type PendingFile } from "../transfers";
import { withFakeNative } from "../../../tests/support/fake_bridge";
import { routeFiles, type ComposerRoom } from "./composer_files";

withFakeNative();
beforeEach(() => reset());

const MiB = 1024 * 1024;
const send = withPermission(withPermission(0, "SEND_MESSAGES", true), "SHARE_P2P", true);
const channel = (perms: number): Channel => ({ id: "0190aaaa-0000-7000-8000-0000000000d1", kind: "dm", name: "", my_permissions: perms });
const room = (perms = withPermission(send, "ATTACH_FILES", true)): ComposerRoom => ({ channel: channel(perms), threadId: null, text: "초안", alsoInChannel: false, onSent: () => undefined });
const image = (i: number, size = 1000, type = "image/png"): PendingFile => ({ token: `i${i}`, name: `i${i}.png`, size, content_type: type, source: new Blob() });
const images = (n: number, size = 1000) => Array.from({ length: n }, (_, i) => image(i, size));

describe("files a composer takes", () => {
  it.each([
    { name: "two pictures become inline images", files: images(2), inline: 2, dialog: false },
    { name: "eleven pictures open the send dialog", files: images(11), inline: 0, dialog: true },
    { name: "a picture over 10 MiB but within the limit opens the dialog", files: [image(1, 11 * MiB)], inline: 0, dialog: true },
    { name: "a picture over the upload limit is refused", files: [image(1, 30 * MiB)], error: "이미지 크기가 업로드 한도를 초과했습니다." },
    { name: "an empty picture is refused", files: [image(1, 0)], error: "빈 이미지는 보낼 수 없습니다." },
    { name: "without the attach right pictures are refused", files: images(1), perms: send, error: "이 대화에 이미지를 첨부할 권한이 없습니다." },
    { name: "a document opens the dialog with the current images first", files: [{ token: "d", name: "a.pdf", size: 5, content_type: "application/pdf" }], before: images(1), inline: 0, dialog: true, dialogFiles: 2 },
  ])("$name", (c) => {
    transferStore.setState({ maxUpload: 25 * MiB });
    const out = routeFiles(room(c.perms), c.before ?? [], c.files, 25 * MiB);
    expect(out.error).toBe(c.error);
    if (c.error) return;
    expect(out.images?.length ?? 0).toBe(c.inline);
    const pending = transferStore.getState().pending;
    expect(!!pending).toBe(c.dialog);
    if (pending) {
      expect(pending.draft).toBe("초안");
      expect(pending.files).toHaveLength(c.dialogFiles ?? c.files.length);
    }
  });

  it("files for a dialog open for another room are dropped, for the same room added", () => {
    routeFiles(room(), [], [{ token: "d", name: "a.pdf", size: 5, content_type: "application/pdf" }], null);
    const other: ComposerRoom = { ...room(), channel: { ...channel(0), id: "0190aaaa-0000-7000-8000-0000000000d2" } };
    routeFiles(other, [], [{ token: "e", name: "b.pdf", size: 5, content_type: "application/pdf" }], null);
    routeFiles(room(), [], [{ token: "f", name: "c.pdf", size: 5, content_type: "application/pdf" }], null);
    expect(transferStore.getState().pending?.files.map((f) => f.token)).toEqual(["d", "f"]);
  });
});
