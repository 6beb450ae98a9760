import { describe, expect, it } from "vitest";
import type { Member, OrgUnit } from "../../state";
import { departments, isOpen, leaderTitle, orgTree, pathText, searchDirectory, subtree, unitPath } from "./tree";

function person(id: string, name: string, profile: Record<string, unknown> = {}, over: Partial<Member> = {}): Member {
  return { user: { id, username: id, display_name: name }, role_ids: [], online: false, profile, ...over };
}

const unit = (id: string, name: string, parent: string | null = null, position = 0, leader: string | null = null): OrgUnit => ({ id, name, parent_id: parent, position, leader_id: leader });

const units = [unit("hq", "본사"), unit("dev", "개발본부", "hq", 1, "lead"), unit("web", "웹팀", "dev", 1), unit("app", "앱팀", "dev", 0), unit("sales", "영업팀", "hq", 0), unit("lost", "고아팀", "gone")];
const members = [
  person("lead", "한리더", { org_unit_id: "hq", title: "본부장" }),
  person("me", "김나", { org_unit_id: "web", mobile: "010-1234-5678" }),
  person("b", "박웹", { org_unit_id: "web" }),
  person("c", "최앱", { org_unit_id: "app" }),
  person("d", "나미정", { org_unit_id: "nowhere", department: "옛부서" }),
  person("x", "정지", { org_unit_id: "web" }, { is_disabled: true }),
  person("bot", "봇", { org_unit_id: "web" }, { user: { id: "bot", username: "bot", display_name: "봇", is_bot: true } }),
];

describe("orgTree", () => {
  const tree = orgTree(units, members, "me");
  const node = (id: string) => {
    const n = tree.byId.get(id);
    if (!n) throw new Error(`no node ${id}`);
    return n;
  };

  it("orders children by position, puts the own branch first and counts active members", () => {
    expect(tree.roots.map((n) => n.unit.id)).toEqual(["hq", "lost"]);
    const hq = node("hq");
    expect(hq.children.map((n) => n.unit.id)).toEqual(["dev", "sales"]);
    expect(node("dev").children.map((n) => n.unit.id)).toEqual(["web", "app"]);
    expect(node("web").total).toBe(2);
    // The leader placed in hq is listed first in dev but counted only where placed.
    expect(node("dev").people.map((m) => m.user.id)).toEqual(["lead"]);
    expect(node("dev").total).toBe(3);
    expect(hq.total).toBe(4);
    expect(tree.unassigned.map((m) => m.user.id)).toEqual(["d"]);
    expect(tree.myUnit?.id).toBe("web");
    expect([...tree.onPath].sort()).toEqual(["dev", "hq", "web"]);
  });

  it("gathers a department from its subtree with its leaders, once each and active only", () => {
    const all = departments(tree);
    const ids = (id: string) => [...(all.get(id) ?? [])].sort();
    expect(ids("dev")).toEqual(["b", "c", "lead", "me"]);
    expect(ids("web")).toEqual(["b", "me"]);
    expect(ids("hq")).toEqual(["b", "c", "lead", "me"]);
    expect(ids("gone")).toEqual([]);
    const loop = orgTree([unit("a", "가팀", "b", 0, "p"), unit("b", "나팀", "a")], [person("p", "피", { org_unit_id: "b" })], null);
    expect(departments(loop).get("a")).toEqual(["p"]);
  });

  it("shows a dangling parent at the top and survives a parent loop", () => {
    const loop = [unit("a", "가팀", "b"), unit("b", "나팀", "a")];
    const t = orgTree(loop, [], null);
    expect(t.roots.length).toBe(1);
    expect(t.byId.size).toBe(2);
    expect(unitPath(loop, "a").map((u) => u.id)).toEqual(["b", "a"]);
    expect(subtree(loop, "a")).toEqual(new Set(["a", "b"]));
  });

  it("caps a path at 16 units", () => {
    const chain = Array.from({ length: 20 }, (_, i) => unit(`u${i}`, `조직${i}`, i === 0 ? null : `u${i - 1}`));
    expect(unitPath(chain, "u19").length).toBe(16);
    expect(pathText(unitPath(units, "web"))).toBe("본사 › 개발본부 › 웹팀");
  });

  it("opens the own path when nothing is stored; the unassigned section only without units", () => {
    expect(isOpen({}, tree, "dev")).toBe(true);
    expect(isOpen({}, tree, "sales")).toBe(false);
    expect(isOpen({ dev: false }, tree, "dev")).toBe(false);
    expect(isOpen({}, tree, "")).toBe(false);
    expect(isOpen({}, orgTree([], members), "")).toBe(true);
  });
});

describe("leaderTitle", () => {
  it.each([
    ["개발본부", undefined, "본부장"],
    ["개발팀", undefined, "팀장"],
    ["AI연구소", undefined, "연구소장"],
    ["디자인", undefined, "조직장"],
    ["개발팀", "대표이사", "대표이사"],
    ["개발팀", "수석", "팀장"],
    ["개발팀", "실장", "실장"],
  ])("%s with title %s reads %s", (name, title, expected) => {
    expect(leaderTitle(name, title ? person("l", "리더", { title }) : undefined)).toBe(expected);
  });
});

describe("searchDirectory", () => {
  it.each([
    ["1234 5678", ["me"]],
    ["(010)1234", ["me"]],
    ["개발본부", ["b", "c", "me"]],
    ["옛부서", ["d"]],
    ["정지", []],
    ["본부장", ["lead"]],
  ])("%s finds %j", (q, ids) => {
    expect(searchDirectory(members, units, q).map((m) => m.user.id).sort()).toEqual(ids);
  });
});
