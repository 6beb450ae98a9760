import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toastStore } from "../../ui";
import { withFakeNative } from "../../../tests/support/fake_bridge";
import { addTaskFromMessage, deleteEvent, deleteProject, loadRange, saveCalendar, setCursor, updateTask } from "./actions";
import { applyEvent } from "./events";
import { plannerStore } from "./store";
import type { Task } from "./tasks";

const box = withFakeNative();
const apiCalls = () => box.fake.callsOf("api_call").map((c) => c.args as { method: string; path: string; query: Record<string, unknown> | null; body: unknown });

beforeEach(() => plannerStore.setState({ tasks: {}, projects: {}, events: {}, occurrences: [], cursor: { mode: "month", date: "2026-02-10" } }));
afterEach(() => vi.useRealTimers());

describe("calendar store", () => {
  it("asks for the month with a day on each side and keeps only the latest answer", async () => {
    vi.useFakeTimers();
    const ev = (id: string) => ({ id, calendar_id: "c", starts_at: "2026-02-10T00:00:00Z", ends_at: "2026-02-10T01:00:00Z" });
    let n = 0;
    // The older request answers last; it must not overwrite the newer answer.
    box.fake.answer("api_call", (call) =>
      call.args.path !== "/events" ? { ok: [] } : n++ === 0 ? { ok: { events: [ev("old")], occurrences: [] }, delayMs: 100 } : { ok: { events: [ev("new")], occurrences: [] } });
    void loadRange();
    setCursor({ mode: "week", date: "2026-02-10" });
    await vi.advanceTimersByTimeAsync(200);
    const [first, second] = apiCalls().filter((c) => c.path === "/events");
    expect(first?.query).toEqual({ from: "2026-01-30T15:00:00.000Z", to: "2026-03-15T15:00:00.000Z" });
    expect(second?.query?.from).toBe("2026-02-06T15:00:00.000Z");
    expect(localStorage.getItem("qz.cal.mode")).toBe("week");
    expect(Object.keys(plannerStore.getState().events)).toEqual(["new"]);
  });

  it("ignores malformed answers and bad records", async () => {
    box.fake.answer("api_call", { ok: { events: [{ id: 1 }, { id: "ok", calendar_id: "c", starts_at: "x" }, null], occurrences: "no" } });
    await loadRange();
    expect(Object.keys(plannerStore.getState().events)).toEqual(["ok"]);
    expect(plannerStore.getState().occurrences).toEqual([]);
  });

  it("debounces calendar_sync by 300 ms into one reload", async () => {
    vi.useFakeTimers();
    box.fake.answer("api_call", { ok: { events: [], occurrences: [] } });
    applyEvent({ t: "calendar_sync", d: {} });
    applyEvent({ t: "calendar_sync", d: {} });
    await vi.advanceTimersByTimeAsync(299);
    expect(apiCalls().filter((c) => c.path === "/events")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(apiCalls().filter((c) => c.path === "/events")).toHaveLength(1);
  });

  it("sends only what changed of a calendar: the hidden flag alone, shares only when changed", async () => {
    box.fake.answer("api_call", { ok: [] });
    const cal = { id: "c1", name: "팀", color: "#2563eb", description: null, hidden: false, my_role: "owner" as const, owner_id: "me", shares: [] };
    await saveCalendar(cal, { name: "팀", color: "#2563eb", description: "", hidden: true, shares: [] });
    await saveCalendar(cal, { name: "팀2", color: "#2563eb", description: "", hidden: false, shares: [{ kind: "user", target_id: "u", role: "view" }] });
    const writes = apiCalls().filter((c) => c.method !== "GET").map((c) => [c.method, c.path, c.body]);
    expect(writes).toEqual([
      ["PATCH", "/calendars/c1", { hidden: true }],
      ["PATCH", "/calendars/c1", { name: "팀2", color: "#2563eb", description: null, hidden: false }],
      ["PUT", "/calendars/c1/shares", { shares: [{ kind: "user", target_id: "u", role: "view" }] }],
    ]);
  });

  it("drops empty query values and encodes ids", async () => {
    box.fake.answer("api_call", { ok: null });
    await deleteEvent("a/b", null, "");
    expect(apiCalls()[0]).toMatchObject({ method: "DELETE", path: "/events/a%2Fb", query: {} });
  });
});

describe("task store", () => {
  const task: Task = { id: "t1", title: "일", status: "inbox", contexts: [], created_at: "", updated_at: "", project_id: "p" };

  it("puts a task back when the status change fails", async () => {
    plannerStore.setState({ tasks: { t1: task } });
    box.fake.answer("api_call", { held: true });
    const done = updateTask(task, { status: "done" }, new Date("2026-02-10T00:00:00Z"));
    expect(plannerStore.getState().tasks.t1).toMatchObject({ status: "done", completed_at: "2026-02-10T00:00:00.000Z" });
    box.fake.release("api_call", { err: { code: "x", message: "서버 오류" } });
    await done;
    expect(plannerStore.getState().tasks.t1).toEqual(task);
    expect(toastStore.getState().toast?.text).toBe("실패했습니다: 서버 오류");
  });

  it("adds a task from a message, or says why not", async () => {
    box.fake.answer("api_call", { err: { code: "x", message: "권한 없음" } });
    await addTaskFromMessage("m1", () => undefined);
    expect(toastStore.getState().toast?.text).toBe("할 일로 추가하지 못했습니다: 권한 없음");
    expect(apiCalls()[0]?.body).toEqual({ title: "", contexts: [], message_id: "m1" });
  });

  it("deleting a project keeps its tasks without it", async () => {
    plannerStore.setState({ tasks: { t1: task }, projects: { p: { id: "p", name: "p", status: "active", created_at: "", updated_at: "" } } });
    box.fake.answer("api_call", { ok: null });
    await deleteProject("p");
    expect(plannerStore.getState().projects).toEqual({});
    expect(plannerStore.getState().tasks.t1?.project_id).toBeNull();
  });
});
