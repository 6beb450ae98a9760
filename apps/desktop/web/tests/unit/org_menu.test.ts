import { beforeEach, describe, expect, it } from "vitest";
import { bitValue, sessionStore, type Channel, type Member, type PermissionName } from "../../src/state";
import { memberMenuItems } from "../../src/features/org/directory";

const bits = (...names: PermissionName[]) => names.reduce((s, n) => s + bitValue(n), 0);
const person = (id: string, unit?: string): Member => ({ user: { id, username: id, display_name: id }, role_ids: [], online: true, profile: unit ? { org_unit_id: unit } : {} });
const labels = (m: Member, perms: number) =>
  memberMenuItems(m, "me", perms)
    .filter((i): i is { label: string } => typeof i === "object" && "label" in i)
    .map((i) => i.label);

const channel = (over: Partial<Channel>): Channel => ({ id: "c1", kind: "text", name: "일반", my_permissions: bits("SEND_MESSAGES"), membership: {}, ...over });
const dm: Channel = { id: "d1", kind: "dm", name: "", recipients: [{ id: "me", username: "me", display_name: "me" }, { id: "kim", username: "kim", display_name: "kim" }], my_permissions: bits("SEND_MESSAGES", "CONNECT") };

describe("member menu toward another person", () => {
  beforeEach(() => {
    sessionStore.setState({
      members: { me: person("me"), kim: person("kim", "dev"), lee: person("lee") },
      orgUnits: [{ id: "dev", name: "개발팀", parent_id: null, position: 0, leader_id: null }],
      channels: {},
      channelMembers: {},
      activeId: null,
    });
  });

  it.each<[string, () => void, string, number, string[], string[]]>([
    ["no conversation, no START_DMS", () => undefined, "kim", 0, ["함께할 일정 만들기…", "보낸 메시지 검색"], ["메시지 보내기", "음성대화 시작", "현재 채널에 초대…"]],
    ["START_DMS alone gives a message but no call", () => undefined, "kim", bits("START_DMS"), ["메시지 보내기"], ["음성대화 시작"]],
    ["an existing conversation that lets me connect gives the call", () => sessionStore.setState({ channels: { d1: dm } }), "kim", 0, ["메시지 보내기", "음성대화 시작"], []],
    ["joined text channel: invite offered", () => sessionStore.setState({ channels: { c1: channel({}) }, activeId: "c1" }), "kim", 0, ["현재 채널에 초대…"], []],
    ["already a member: no invite", () => sessionStore.setState({ channels: { c1: channel({}) }, activeId: "c1", channelMembers: { c1: ["kim"] } }), "kim", 0, [], ["현재 채널에 초대…"]],
    ["not joined: no invite", () => sessionStore.setState({ channels: { c1: channel({ membership: null }) }, activeId: "c1" }), "kim", 0, [], ["현재 채널에 초대…"]],
    ["may not send: no invite", () => sessionStore.setState({ channels: { c1: channel({ my_permissions: 0 }) }, activeId: "c1" }), "kim", 0, [], ["현재 채널에 초대…"]],
    ["department channel, person inside", () => sessionStore.setState({ channels: { c1: channel({ org_unit_id: "dev" }) }, activeId: "c1" }), "kim", 0, ["현재 채널에 초대…"], []],
    ["department channel, person outside", () => sessionStore.setState({ channels: { c1: channel({ org_unit_id: "dev" }) }, activeId: "c1" }), "lee", 0, [], ["현재 채널에 초대…"]],
    [
      "department channel, outsider but I manage it",
      () => sessionStore.setState({ channels: { c1: channel({ org_unit_id: "dev", my_permissions: bits("SEND_MESSAGES", "MANAGE_CHANNELS") }) }, activeId: "c1" }),
      "lee",
      0,
      ["현재 채널에 초대…"],
      [],
    ],
  ])("%s", (_, setup, who, perms, present, absent) => {
    setup();
    const got = labels(sessionStore.getState().members[who] as Member, perms);
    for (const l of present) expect(got).toContain(l);
    for (const l of absent) expect(got).not.toContain(l);
  });

  it("the search entry opens the search for what the person sent", () => {
    const item = memberMenuItems(person("kim"), "me", 0).find((i) => typeof i === "object" && "label" in i && i.label === "보낸 메시지 검색");
    if (typeof item === "object" && "onClick" in item) item.onClick?.();
    expect(sessionStore.getState().view).toEqual({ kind: "search", query: "from:@kim" });
  });
});
