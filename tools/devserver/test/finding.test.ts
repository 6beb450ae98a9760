import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client } from "./support/client.js";
import { Ids } from "../src/seed.js";
import { searchWords } from "../src/rest/finding.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

describe("finding routes", () => {
    test("search words keep quoted runs and drop operators", () => {
        assert.deepEqual(searchWords('"분기 보고" from:@jiwoo 배포 after:2026-01-02'), { words: ["분기 보고", "배포"], after: Date.parse("2026-01-02") });
    });

    test("search pages by offset and filters by author", async () => {
        for (const content of ["배포 일정 하나", "배포 일정 둘", "점심"]) await jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content });
        const first = await admin.sealed("GET", `/search?q=${encodeURIComponent("배포 일정")}&limit=1&offset=0&author_id=${Ids.jiwoo}`);
        const second = await admin.sealed("GET", `/search?q=${encodeURIComponent("배포 일정")}&limit=1&offset=1&author_id=${Ids.jiwoo}`);
        const a = first.json as { messages: { content: string }[]; total: number };
        const b = second.json as { messages: { content: string }[]; total: number };
        assert.deepEqual([a.total, a.messages[0]?.content, b.messages[0]?.content], [2, "배포 일정 둘", "배포 일정 하나"]);
        const none = await admin.sealed("GET", `/search?q=x&author_id=${Ids.admin}`);
        assert.equal((none.json as { total: number }).total, 0);
    });

    test("a repeated report is a duplicate; a stale forward is refused", async () => {
        const sent = await jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: "신고 대상" });
        const id = (sent.json as { id: string }).id;
        const report = () => admin.sealed("POST", `/channels/${Ids.general}/messages/${id}/reports`, { reason: "spam", details: " ", edited_at: null });
        assert.deepEqual([(await report()).json, (await report()).json], [{ duplicate: false }, { duplicate: true }]);
        const other = await admin.sealed("POST", `/channels/${Ids.general}/messages/${id}/reports`, { reason: "other", details: "", edited_at: null });
        assert.equal(other.status, 400);
        const forward = (editedAt: string | null) => admin.sealed("POST", `/channels/${Ids.general}/messages/${id}/forward`, { channel_id: Ids.dev, edited_at: editedAt, include_files: false });
        assert.equal((await forward("2020-01-01T00:00:00.000Z")).status, 409);
        assert.equal((await forward(null)).status, 204);
    });
});
