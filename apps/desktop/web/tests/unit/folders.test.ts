import { afterEach, describe, expect, it, vi } from "vitest";
import { classifyChannels, dayOf, recordChannelUse, setArchived, syncFolderUsage } from "../../src/features/folders/folders";
import { folderWrites, installFolderHooks, setFolderClock } from "../../src/features/folders/wiring";
import { toastStore } from "../../src/ui";
import { defaultFolders, getState, sessionStore, startSession, type Channel, type Folders } from "../../src/state";
import { withFakeNative } from "../support/fake_bridge";

withFakeNative();
afterEach(() => vi.unstubAllGlobals());

const DAY = 86_400_000;
const now = 1_000 * DAY + 5 * 3_600_000;
const text = (i: number, over: Partial<Channel> = {}, membership: Channel["membership"] = {}): Channel => ({ id: `c${i}`, kind: "text", name: `채널${i}`, my_permissions: 0, membership, ...over });
const many = (n: number) => Array.from({ length: n }, (_, i) => text(i));
const used = (folders: Folders, id: string, days: number[]) => days.reduce((f, d) => recordChannelUse(f, id, now - d * DAY), folders);

describe("folder classification", () => {
  it("below the threshold everything stays ordinary, except the archive", () => {
    const channels = [...many(19), text(90, { org_unit_id: "u" })];
    let folders = syncFolderUsage(defaultFolders(), Object.fromEntries(channels.map((c) => [c.id, c])), now - 200 * DAY);
    folders = setArchived(folders, ["c3"], true, now);
    const result = classifyChannels(channels, folders, now);
    expect(result.enabled).toBe(false);
    expect(Object.values(result.byId).filter((f) => f === "channels")).toHaveLength(18);
    expect(result.byId.c3).toBe("archived");
    expect(result.byId.c90).toBeUndefined();
  });

  it.each([
    ["used on two days within 14 days", [1, 3], {}, "frequent"],
    ["used once", [1], {}, "channels"],
    ["used twice, once 14 days ago", [14, 1], {}, "channels"],
    ["muted", [1, 2], { muted: true }, "quiet"],
    ["idle 30 days", [30, 31], {}, "inactive"],
    ["idle 90 days", [90, 91], {}, "archived"],
  ])("a channel %s is %s", (_name, days, membership, folder) => {
    const channels = [...many(20), text(50, {}, membership)];
    const folders = used(syncFolderUsage(defaultFolders(), Object.fromEntries(channels.map((c) => [c.id, c])), now), "c50", days);
    expect(classifyChannels(channels, folders, now).byId.c50).toBe(folder);
  });

  it("a restored channel is idle only since it was restored; eleven candidates keep ten", () => {
    const channels = many(25);
    let folders = syncFolderUsage(defaultFolders(), Object.fromEntries(channels.map((c) => [c.id, c])), now - 200 * DAY);
    folders = setArchived(folders, ["c0"], false, now - 5 * DAY);
    expect(classifyChannels(channels, folders, now).byId.c0).toBe("channels");
    for (let i = 1; i <= 11; i++) folders = used(folders, `c${i}`, i === 11 ? [1, 2] : [1, 2, 3]);
    folders = recordChannelUse(folders, "c10", now - 2 * DAY - 1);
    const result = classifyChannels(channels, folders, now);
    expect(Object.keys(result.frequent)).toHaveLength(10);
    expect(result.byId.c11).toBe("channels");
    expect(result.frequent.c10).toBe(0);
  });

  it("keeps joined text channels only, publishing no change when none came or went; prunes old counts", () => {
    const channels = { c1: text(1), c2: text(2), v: { ...text(3), id: "v", kind: "voice" as const }, gone: text(4, {}, null) };
    const first = syncFolderUsage({ ...defaultFolders(), usage: { old: { since: 1 } } }, channels, now);
    expect(Object.keys(first.usage).sort()).toEqual(["c1", "c2"]);
    expect(syncFolderUsage(first, channels, now + 1)).toBe(first);
    const f = recordChannelUse(used(first, "c1", [20, 14, 13]), "c1", now);
    expect(Object.keys(f.usage.c1?.counts ?? {}).map(Number).sort((a, b) => a - b)).toEqual([dayOf(now) - 13, dayOf(now)]);
  });
});

describe("folder record", () => {
  it("is stored per server and user; a refused write warns once", () => {
    installFolderHooks();
    setFolderClock(() => now);
    const stop = folderWrites();
    sessionStore.setState({ channels: { c1: text(1) } });
    startSession("https://s", { user: { id: "u1", username: "a", display_name: "a" }, permissions: 0 });
    sessionStore.setState({ folders: recordChannelUse(getState().folders, "c1", now) });
    const stored = JSON.parse(localStorage.getItem("qz.channelFolders.v1.https://s.u1") ?? "null");
    expect(stored.usage.c1.last).toBe(now);
    startSession("https://s", { user: { id: "u2", username: "b", display_name: "b" }, permissions: 0 });
    expect(getState().folders.usage.c1?.last).toBeUndefined();
    const full = () => {
      throw new Error("full");
    };
    vi.stubGlobal("localStorage", { getItem: () => null, setItem: full, removeItem: full });
    sessionStore.setState({ folders: recordChannelUse(getState().folders, "c1", now) });
    expect(toastStore.getState().toast?.text).toBe("채널 정리 정보를 저장할 수 없어 이번 세션에만 적용합니다.");
    toastStore.setState({ toast: null });
    sessionStore.setState({ folders: recordChannelUse(getState().folders, "c1", now) });
    expect(toastStore.getState().toast).toBeNull();
    expect(getState().folders.usage.c1?.counts?.[dayOf(now)]).toBe(2);
    stop();
  });
});
