import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client } from "./support/client.js";
import { Ids } from "../src/seed.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

describe("work routes", () => {
    test("an AI job finishes after its polls, and the control API fails the next one", async () => {
        const started = await admin.sealed("POST", "/ai/jobs", { kind: "catch_up", tz_offset: -540 });
        const id = (started.json as { job_id: string }).job_id;
        const states: string[] = [];
        for (let i = 0; i < 3; i++) states.push(((await admin.sealed("GET", `/ai/jobs/${id}`)).json as { status: string }).status);
        assert.deepEqual(states, ["running", "running", "done"]);
        await fx.control("POST", "/fail", { method: "POST", path: "/api/v1/ai/jobs", status: 502, body: { code: "ai_failed", message: "AI 응답이 실패했습니다" } });
        assert.equal((await admin.sealed("POST", "/ai/jobs", { kind: "catch_up" })).status, 502);
    });

    test("a document passes its approvers in turn and tells every client", async () => {
        const g = await jiwoo.gateway("");
        await g.event("ready");
        const doc = (await admin.sealed("POST", "/approvals/documents", { title: "협조", body: "b", form_id: "f-general", approvers: [Ids.jiwoo, Ids.minjun], executors: [], recipients: [] })).json as { id: string };
        await g.event("approvals_sync");
        assert.equal((await admin.sealed("POST", `/approvals/documents/${doc.id}/decision`, { action: "approve", comment: "" })).status, 403, "not the requester's turn");
        const after1 = (await jiwoo.sealed("POST", `/approvals/documents/${doc.id}/decision`, { action: "approve", comment: "" })).json as { current_step: number; status: string };
        assert.equal(after1.current_step, 2);
        assert.equal(after1.status, "pending");
    });

    test("the February month asks and gets its occurrences; unknown documents are not found", async () => {
        const r = (await admin.sealed("GET", "/events?from=2026-01-30T15%3A00%3A00.000Z&to=2026-03-15T15%3A00%3A00.000Z")).json as { occurrences: { event_id: string }[] };
        assert.ok(r.occurrences.filter((o: { event_id: string }) => o.event_id === "ev-standup").length >= 6);
        assert.equal((await admin.sealed("GET", "/approvals/documents/nope")).status, 404);
    });

    test("a notice file and a library original download unsealed, and a changed notice tells every client", async () => {
        const g = await jiwoo.gateway("");
        await g.event("ready");
        const bytes = Buffer.from("당직표", "utf8").toString("base64");
        const n = (await admin.sealed("POST", "/notices", { title: "t", body: "b", pinned: false, files: [{ id: "f1", filename: "a.txt", base64: bytes }] })).json as { id: string };
        await g.event("notices_sync");
        const down = await jiwoo.raw("GET", `/api/v1/notices/${n.id}/files/f1`, { authorization: `Bearer ${jiwoo.token}` });
        assert.equal(down.status, 200);
        assert.equal(down.body.toString("utf8"), "당직표");
        const k = (await admin.sealed("POST", "/ai/knowledge", { title: "양식", category: "form", filename: "a.doc", file_base64: bytes, legacy_text: "본문", content: null, attachment_id: null })).json as { id: string; content: string };
        assert.equal(k.content, "본문");
        assert.equal((await jiwoo.raw("GET", `/api/v1/ai/knowledge/${k.id}/original`, { authorization: `Bearer ${jiwoo.token}` })).body.toString("utf8"), "당직표");
        assert.equal((await jiwoo.raw("GET", "/api/v1/ai/knowledge/none/original", { authorization: `Bearer ${jiwoo.token}` })).status, 404);
    });

    test("saved lines belong to their owner, and a grant is kept in the employee's history", async () => {
        const saved = (await admin.sealed("POST", "/approvals/lines", { id: null, name: "팀장 → 본부장", approvers: [Ids.jiwoo], executors: [], recipients: [], favorite: false })).json as { id: string };
        await admin.sealed("POST", "/approvals/lines", { id: saved.id, name: "팀장 → 본부장", approvers: [Ids.jiwoo, Ids.minjun], executors: [], recipients: [], favorite: true });
        const mine = (await admin.sealed("GET", "/approvals/lines")).json as { id: string; approvers: string[]; favorite: boolean }[];
        assert.deepEqual(mine.map((l) => [l.id, l.approvers.length, l.favorite]), [[saved.id, 2, true]]);
        assert.deepEqual((await jiwoo.sealed("GET", "/approvals/lines")).json, []);
        const before = ((await admin.sealed("GET", `/approvals/leave?year=2026&employee=${Ids.jiwoo}`)).json as { allowance: number }[])[0];
        await admin.sealed("PUT", "/approvals/leave", { year: 2026, reason: "조정", items: [{ employee: Ids.jiwoo, hire_date: "2020-03-02", previous: before?.allowance, allowance: 34 }] });
        const after = (await admin.sealed("GET", `/approvals/leave?year=2026&employee=${Ids.jiwoo}`)).json as { allowance: number; grants: { reason: string; previous: number; allowance: number }[] }[];
        assert.equal(after.length, 1);
        assert.equal(after[0]?.allowance, 34);
        assert.deepEqual(after[0]?.grants[0] && { ...after[0].grants[0], at: undefined, by: undefined }, { reason: "조정", previous: before?.allowance, allowance: 34, at: undefined, by: undefined });
    });
});
