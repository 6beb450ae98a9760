// One user signs out and another signs in: every per-user store is back to its first state
// before the second user's data arrives, and the AI offers follow the second user's answer.
import { describe, expect, it } from "vitest";
import "../../src/features/install";
import { integrations } from "../../src/app/integrations";
import { aiStore, consentChanged, loadStatus } from "../../src/features/ai";
import { callStore } from "../../src/features/calls";
import { plannerStore } from "../../src/features/planner";
import { transferStore } from "../../src/features/transfers";
import { voiceStore } from "../../src/features/voice";
import { voiceNoteStore } from "../../src/features/voice_notes";
import { selectionStore } from "../../src/features/conversation/selection";
import { getState, navBadgeStore, readText, sessionStore, setNavBadge, startSession, StorageKeys, toLogin, writeJson, type Me } from "../../src/state";
import { settle, withFakeNative } from "../support/fake_bridge";
import { baseState, Ids } from "../support/state_fixture";

const box = withFakeNative();

const meOf = (id: string, name: string) => ({ ...baseState().me, user: { ...baseState().me!.user, id, username: name, display_name: name } }) as Me;

// Each store with what a user leaves in it; the first state is read before anything is filled.
const stores = [
  ["ai", aiStore, () => aiStore.setState({
    status: { enabled: true, languages: [], can_manage_knowledge: true, can_view_usage: true, voice_notes: true, suggestions: true },
    translations: { m1: { text: "Hello", target: "en", error: null } },
    chats: { all: [{ question: "휴가 규정?", answer: { status: "done", text: "연 15일" }, pending: false }] },
    reports: { catch_up: { status: "done", text: "놓친 글 3개" }, "thread:r1": { status: "done", text: "요약" } },
    suggestions: { s1: { id: "s1", message_id: "m1", channel_id: Ids.general, kind: "task", title: "보고서", all_day: false, attendee_ids: [] } },
  })],
  ["planner", plannerStore, () => plannerStore.setState({ tasks: { t1: { id: "t1" } as never }, gtdLoaded: true, calendars: {}, events: { e1: {} as never } })],
  ["calls", callStore, () => callStore.setState({ sending: Ids.dm })],
  ["voice", voiceStore, () => voiceStore.setState({ channelId: Ids.voice, error: "음성 채널에 연결할 수 없습니다.", notice: "공지" })],
  ["voice notes", voiceNoteStore, () => voiceNoteStore.setState({ byChannel: { [Ids.voice]: "n1" } as never, lines: { n1: [] } as never })],
  ["transfers", transferStore, () => transferStore.setState({ transfers: { x: { id: "x" } as never }, notice: "전송 실패" })],
  ["selection", selectionStore, () => selectionStore.setState({ channelId: Ids.dm, ids: ["m1"] })],
  ["sidebar badges", navBadgeStore, () => setNavBadge("approvals", 4)],
] as const;

describe("a change of user", () => {
  const first = new Map(stores.map(([name, store]) => [name, structuredClone(store.getState())]));

  it.each([["signing out first", true], ["straight to another user", false]])("leaves nothing of the first user: %s", async (_, signOut) => {
    startSession("https://127.0.0.1:8443", meOf(Ids.jiwoo, "jiwoo"));
    sessionStore.setState({ saved: { a: { id: "a" } as never }, scheduled: { b: { id: "b" } as never }, drafts: undefined } as never);
    for (const [, , fill] of stores) fill();
    writeJson(StorageKeys.recentSearches, ["3분기 매출"]);
    for (const [name, store] of stores) expect([name, store.getState()]).not.toEqual([name, first.get(name)]);
    if (signOut) toLogin();
    startSession("https://127.0.0.1:8443", meOf(Ids.minjun, "minjun"));
    for (const [name, store] of stores) expect([name, store.getState()]).toEqual([name, first.get(name)]);
    expect([getState().saved, getState().scheduled, getState().me?.user.id]).toEqual([{}, {}, Ids.minjun]);
    expect(readText(StorageKeys.recentSearches)).toBeNull();
  });

  it("turns the AI offers off for a user who refused, without asking the server, and back on for one who agreed", async () => {
    box.fake.answer("api_call", { ok: { enabled: true, languages: [] } });
    startSession("https://127.0.0.1:8443", meOf(Ids.jiwoo, "jiwoo"));
    integrations.consentAnswered.forEach((f) => f(true));
    await settle();
    expect(aiStore.getState().status?.enabled).toBe(true);
    toLogin();
    startSession("https://127.0.0.1:8443", meOf(Ids.minjun, "minjun"));
    const asked = box.fake.callsOf("api_call").length;
    consentChanged(false);
    expect((await loadStatus()).enabled).toBe(false);
    expect(aiStore.getState().status?.enabled).toBe(false);
    expect(box.fake.callsOf("api_call")).toHaveLength(asked);
    consentChanged(true);
    await settle();
    expect(aiStore.getState().status?.enabled).toBe(true);
  });
});
