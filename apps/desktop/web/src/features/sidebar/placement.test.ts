import { describe, expect, it } from "vitest";
import { defaultFolders, type Channel, type ReadState } from "../../state";
import { classifyChannels } from "../folders";
import { dropChange } from "./drag";
import { rowName, rowUnread } from "./model";
import { placeChannels, type PlacementInput } from "./placement";

const now = 100 * 86_400_000;
const text = (id: string, over: Partial<Channel> = {}): Channel => ({ id, kind: "text", name: id, position: 0, my_permissions: 0, membership: {}, ...over });
const read = (id: string, over: Partial<ReadState> = {}): ReadState => ({ channel_id: id, last_read_id: null, last_message_id: "m5", mention_count: 0, unread_count: 3, ...over });

function workspace(count: number, extra: Channel[] = []) {
  const list = [...Array.from({ length: count }, (_, i) => text(`c${String(i).padStart(2, "0")}`, { position: i })), ...extra];
  return Object.fromEntries(list.map((c) => [c.id, c]));
}

function place(channels: Record<string, Channel>, over: Partial<PlacementInput> = {}) {
  const folders = over.classification ? undefined : defaultFolders();
  return placeChannels({
    channels,
    reads: {},
    sections: [],
    categories: [],
    unitOrder: [],
    unitsOnMyPaths: new Set(),
    hidden: {},
    classification: classifyChannels(Object.values(channels), folders ?? defaultFolders(), now),
    activeId: null,
    canManageChannels: false,
    canCreateVoice: false,
    ...over,
  });
}

const titles = (p: ReturnType<typeof place>) => p.sections.map((s) => `${s.title}:${s.channels.length}`);

describe("placeChannels", () => {
  it.each([
    [19, false, ["채널:19", "다이렉트 메시지:0"]],
    [20, true, ["일반 채널:20", "다이렉트 메시지:0"]],
  ])("%i channels outside departments: folders %s", (count, autoOn, expected) => {
    const p = place(workspace(count));
    expect(p.autoOn).toBe(autoOn);
    expect(titles(p)).toEqual(expected);
  });

  it("puts a mentioned channel into new mentions only while folders are on", () => {
    const reads = { c03: read("c03", { mention_count: 2 }) };
    expect(titles(place(workspace(19), { reads }))).toEqual(["채널:19", "다이렉트 메시지:0"]);
    const on = place(workspace(20), { reads });
    expect(on.sections[0]).toMatchObject({ title: "새 멘션", channels: ["c03"] });
    expect(on.sections[1]).toMatchObject({ title: "일반 채널" });
    expect(on.sections[1]?.channels).not.toContain("c03");
  });

  it("orders user choices, departments, categories and defaults", () => {
    const channels = workspace(2, [
      text("star", { membership: { starred: true } }),
      text("mine", { membership: { section_id: "s1" } }),
      text("lost", { membership: { section_id: "gone" } }),
      text("dept", { org_unit_id: "u1" }),
      text("cat", { category_id: "k1" }),
      { ...text("vc", { kind: "voice", membership: null }), category_id: "k1" },
      text("v-free", { kind: "voice", membership: null }),
      text("v-unit", { kind: "voice", membership: null, org_unit_id: "u2" }),
      text("stranger", { membership: null }),
    ]);
    const p = place(channels, {
      sections: [{ id: "s1", name: "프로젝트", position: 0 }],
      categories: [{ id: "k1", name: "공용", position: 0 }],
      unitOrder: [{ id: "u1", name: "개발팀" }, { id: "u2", name: "영업팀" }],
      canCreateVoice: true,
    });
    expect(p.sections.map((s) => [s.id, s.channels])).toEqual([
      ["favorites", ["star"]],
      ["section:s1", ["mine"]],
      ["unit:u1", ["dept"]],
      ["cat:k1", ["cat", "vc"]],
      ["general", ["c00", "lost", "c01"]],
      ["dms", []],
      ["voice", ["v-free", "v-unit"]],
    ]);
  });

  it("lists a direct conversation only past its hidden mark or while open", () => {
    const dm = (id: string): Channel => ({ ...text(id), kind: "dm", recipients: [] });
    const channels = { a: dm("a"), b: dm("b"), c: dm("c") };
    const reads = { a: read("a", { last_message_id: "m2" }), b: read("b", { last_message_id: "m9" }) };
    const hidden = { a: "m2", b: "m5" };
    const dms = (activeId: string | null) => place(channels, { reads, hidden, activeId }).sections.find((s) => s.id === "dms")?.channels;
    expect(dms(null)).toEqual(["b"]);
    expect(dms("c")).toEqual(["b", "c"]);
  });
});

describe("rows", () => {
  it.each([
    ["unread", {}, {}, true, 0],
    ["muted without mentions", { muted: true }, {}, false, 0],
    ["muted with mentions", { muted: true }, { mention_count: 7, unread_count: 2 }, true, 2],
    ["read", {}, { last_read_id: "m5" }, false, 0],
  ])("%s", (_name, membership, rs, unread, mentions) => {
    const c = text("x", { membership });
    expect(rowUnread(c, read("x", rs), 0)).toEqual({ unread, mentions });
  });

  it("names a conversation with oneself after the user", () => {
    const me = { id: "me", username: "me", display_name: "나민" };
    const dm = (recipients: Channel["recipients"]): Channel => ({ ...text("d"), kind: "dm", recipients });
    expect(rowName(dm([me]), "me")).toBe("나민 (나)");
    expect(rowName(dm([]), "me")).toBe("(나)");
    expect(rowName(dm([me, { id: "u", username: "u", display_name: "이지우" }]), "me")).toBe("이지우");
  });
});

describe("dropChange", () => {
  const sec = { starred: false, section_id: "s1" };
  it.each([
    ["favorites", {}, { starred: true }],
    ["favorites", { starred: true }, null],
    ["section:s2", sec, { starred: false, section_id: "s2" }],
    ["section:s1", sec, null],
    ["general", sec, { starred: false, section_id: null }],
    ["auto:quiet", { starred: true }, { starred: false, section_id: null }],
    ["general", {}, null],
    ["dms", sec, null],
  ])("%s from %o", (target, membership, expected) => {
    expect(dropChange(text("x", { membership }), target)).toEqual(expected);
  });
});
