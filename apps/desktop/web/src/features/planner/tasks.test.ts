import { describe, expect, it } from "vitest";
import { nextGroups, normaliseContext, projectsWithoutNext, reviewDue, scheduledGroup, suggestedContexts, withStatus, type Task } from "./tasks";

const task = (over: Partial<Task>): Task => ({
  id: "t", title: "일", status: "next", contexts: [], created_at: "2026-02-01T00:00:00Z", updated_at: "2026-02-01T00:00:00Z", ...over,
});

describe("contexts", () => {
  it.each([
    ["  전화  걸기 ", "@전화_걸기"],
    ["@회의", "@회의"],
    ["@", null],
    ["   ", null],
    ["가".repeat(40), `@${"가".repeat(29)}`],
  ])("normalises %j", (text, out) => expect(normaliseContext(text)).toBe(out));

  it("suggests used contexts by count, then unused defaults", () => {
    const tasks = [
      task({ contexts: ["@집", "@차"] }), task({ contexts: ["@차"] }), task({ contexts: ["@가게"] }),
      task({ status: "done", contexts: ["@끝"] }),
    ];
    expect(suggestedContexts(tasks)).toEqual(["@차", "@가게", "@집", "@컴퓨터", "@전화", "@사무실", "@회의", "@외근"]);
  });
});

describe("views", () => {
  const now = new Date(2026, 1, 10, 15);
  it.each([
    ["2026-02-09", "overdue"], ["2026-02-10", "today"], ["2026-02-11", "week"], ["2026-02-17", "week"], ["2026-02-18", "later"],
  ])("due %s is %s", (due, group) => expect(scheduledGroup(due, now)).toBe(group));

  it("groups next actions under each context, dated first", () => {
    const groups = nextGroups([
      task({ id: "a", contexts: ["@전화", "@회의"] }),
      task({ id: "b", contexts: ["@전화"], due_date: "2026-02-12" }),
      task({ id: "c" }),
      task({ id: "d", status: "inbox", contexts: ["@전화"] }),
    ]);
    expect(groups.map(([k, list]) => [k, list.map((t) => t.id)])).toEqual([
      ["@전화", ["b", "a"]], ["@회의", ["a"]], ["맥락 없음", ["c"]],
    ]);
  });

  it("stamps completion only for done", () => {
    expect(withStatus(task({}), "done", now).completed_at).toBe(now.toISOString());
    expect(withStatus(task({ completed_at: "x" }), "next", now).completed_at).toBeNull();
  });

  it("review is due when never done or over a week ago", () => {
    expect(reviewDue(null, now)).toBe(true);
    expect(reviewDue("2026-02-02T15:00:00+09:00", now)).toBe(true);
    expect(reviewDue("2026-02-04T15:00:00+09:00", now)).toBe(false);
    const p = (id: string, status: "active" | "done") => ({ id, name: id, status, created_at: "", updated_at: "" });
    expect(projectsWithoutNext([p("a", "active"), p("b", "active"), p("c", "done")], [task({ project_id: "a" })]).map((x) => x.id)).toEqual(["b"]);
  });
});
