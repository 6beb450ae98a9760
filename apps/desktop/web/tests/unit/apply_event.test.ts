import { describe, expect, it } from "vitest";
import { eventHandlers, reduceEvent, type SessionState } from "../../src/state";
import { Ids, baseState, env, mid, msg, readyPayload } from "../support/state_fixture";

const kinds = [
  "ready", "message_create", "message_update", "message_delete", "reaction_update", "dm_hidden", "read_update",
  "dm_receipt", "activity_update", "thread_update", "sections_update", "categories_update", "org_update",
  "commands_update", "group_upsert", "saved_upsert", "scheduled_upsert", "role_upsert", "group_remove", "role_remove",
  "saved_remove", "scheduled_remove", "ephemeral", "channel_member_add", "channel_member_remove", "channel_upsert",
  "channel_remove", "member_upsert", "me_update", "presence_devices", "presence_update", "typing_start", "voice_join",
  "voice_leave", "voice_move", "channel_moderation", "voice_note_update", "voice_note_line", "ai_suggestion",
  "ai_suggestion_closed", "leave_calendar_sync", "approvals_sync", "notices_sync", "calendar_sync", "task_upsert",
  "task_remove", "project_upsert", "project_remove", "gtd_reviewed", "notify", "heartbeat_ack",
];

const jiwooMember = () => baseState().members[Ids.jiwoo]!;
const role = { id: "0b9c7a4e-1d2f-4a60-8c11-0000000000aa", name: "디자인", color: 0x14b8a6, position: 5, permissions: 1024, is_default: false };
const group = { id: "9a000000-0000-4000-8000-000000000001", handle: "dev", name: "개발팀", member_ids: [Ids.jiwoo] };
const saved = { id: "9b000000-0000-4000-8000-000000000001", message_id: mid(1), channel_id: Ids.general };

// Per kind: the content and the fields that change (empty: nothing changes here).
const table: [string, unknown, (keyof SessionState)[]][] = [
  ["ready", readyPayload(), ["activeId", "approvalRevision", "categories", "channelMembers", "channelMod", "channels", "commands", "conn", "connRetry", "detached", "dmReceipts", "groups", "history", "leaveCalendarRevision", "me", "members", "messages", "noticeRevision", "onlineDevices", "orgUnits", "readMarker", "reads", "roles", "saved", "scheduled", "sections", "threadBadges", "threads", "unreadThreads", "voice", "voiceUnseen", "activityUnseen"]],
  ["message_create", msg(10, Ids.general), ["messages", "readMarker", "reads", "typing"]],
  ["message_update", { ...msg(1, Ids.general), content: "고침" }, ["messages"]],
  ["message_delete", { channel_id: Ids.general, message_id: mid(1) }, ["messages", "threadBadges", "threads", "unreadThreads"]],
  ["reaction_update", { channel_id: Ids.general, message_id: mid(2), reactions: [{ emoji: "👍", count: 1, user_ids: [Ids.admin] }] }, ["messages"]],
  ["dm_hidden", { channel_id: Ids.dm, message_id: mid(5) }, ["threadBadges"]],
  ["read_update", { channel_id: Ids.general, last_read_id: mid(2), last_message_id: mid(2), mention_count: 0, unread_count: 0 }, ["reads"]],
  ["dm_receipt", { channel_id: Ids.dm, message_id: mid(4) }, ["dmReceipts"]],
  ["activity_update", { unseen: 3 }, ["activityUnseen"]],
  ["thread_update", { thread_id: mid(7), channel_id: Ids.general, following: true, unread: true, unread_count: 4 }, ["following", "threadBadges", "unreadThreads"]],
  ["sections_update", [{ id: "s1", name: "즐겨찾기", position: 0 }], ["sections"]],
  ["categories_update", [{ id: "k1", name: "프로젝트", position: 0 }], ["categories"]],
  ["org_update", [{ id: "u1", name: "본사", position: 0 }], ["orgUnits"]],
  ["commands_update", [{ command: "poll", description: "투표" }], ["commands"]],
  ["group_upsert", group, ["groups"]],
  ["saved_upsert", saved, ["saved"]],
  ["scheduled_upsert", { id: "9c000000-0000-4000-8000-000000000001" }, ["scheduled"]],
  ["role_upsert", role, ["roles"]],
  ["group_remove", { group_id: "none" }, []],
  ["role_remove", { role_id: Ids.roleEveryone }, ["roles"]],
  ["saved_remove", { id: "none" }, []],
  ["scheduled_remove", { id: "none" }, []],
  ["ephemeral", msg(20, Ids.general), ["ephemeral"]],
  ["channel_member_add", { channel_id: Ids.general, user_id: Ids.minjun }, ["channelMembers"]],
  ["channel_member_remove", { channel_id: Ids.general, user_id: Ids.jiwoo }, ["channelMembers"]],
  ["channel_upsert", { id: "c3d1a7f0-2e58-4b9a-8d20-0000000000aa", kind: "text", name: "새 채널", my_permissions: 0 }, ["channels"]],
  ["channel_remove", { channel_id: Ids.random }, ["channels", "reads"]],
  ["member_upsert", { ...jiwooMember(), profile: { ...jiwooMember().profile, org_unit_id: "u1" } }, ["leaveCalendarRevision", "members"]],
  ["me_update", { ...readyPayload().me, invisible: true }, ["me"]],
  ["presence_devices", { devices: { [Ids.jiwoo]: ["desktop"] }, auto_away: [] }, ["members", "onlineDevices"]],
  ["presence_update", { user_id: Ids.jiwoo, online: true }, ["members"]],
  ["typing_start", { channel_id: Ids.dev, user_id: Ids.jiwoo }, ["typing"]],
  ["voice_join", { channel_id: Ids.voice, user_id: Ids.jiwoo, joined_at: "2026-12-31T01:00:00Z" }, ["voice"]],
  ["voice_leave", { channel_id: Ids.voice, user_id: Ids.jiwoo }, []],
  ["voice_move", { user_id: Ids.jiwoo, channel_id: Ids.voice }, []],
  ["channel_moderation", { channel_id: Ids.voice, moderators: [Ids.jiwoo], blocks: [] }, ["channelMod"]],
  ["voice_note_update", { id: "n1" }, []],
  ["voice_note_line", { id: "n1" }, []],
  ["ai_suggestion", { id: "a1" }, []],
  ["ai_suggestion_closed", { id: "a1" }, []],
  ["leave_calendar_sync", undefined, ["leaveCalendarRevision"]],
  ["approvals_sync", undefined, ["approvalRevision"]],
  ["notices_sync", undefined, ["noticeRevision"]],
  ["calendar_sync", undefined, []],
  ["task_upsert", { id: "t1" }, []],
  ["task_remove", { id: "t1" }, []],
  ["project_upsert", { id: "p1" }, []],
  ["project_remove", { id: "p1" }, []],
  ["gtd_reviewed", { at: "2026-12-31T00:00:00Z" }, []],
  ["notify", { text: "알림" }, []],
  ["heartbeat_ack", undefined, []],
];

describe("applyEvent by kind", () => {
  it("knows exactly the 51 kinds, and the table covers each", () => {
    expect(Object.keys(eventHandlers).sort()).toEqual([...kinds].sort());
    expect(table.map(([t]) => t).sort()).toEqual([...kinds].sort());
  });

  it.each(table)("%s changes only its fields, as new objects", (t, d, fields) => {
    const before = baseState();
    const change = reduceEvent(before, { t, d }, env());
    expect(Object.keys(change ?? {}).sort()).toEqual([...fields].sort());
    for (const field of fields) {
      const value = change?.[field];
      if (typeof value === "object" && value !== null) expect(value, field).not.toBe(before[field]);
    }
  });

  it("an unknown kind, or a known kind with missing or ill-typed content, changes nothing", () => {
    const before = baseState();
    expect(reduceEvent(before, { t: "no_such_kind", d: {} }, env())).toBeNull();
    expect(reduceEvent(before, { t: "__proto__", d: {} }, env())).toBeNull();
    const withContent = kinds.filter((k) => !["leave_calendar_sync", "approvals_sync", "notices_sync"].includes(k));
    for (const t of withContent) {
      for (const d of [undefined, null, 42, "x", [], { channel_id: 7, message_id: null, id: 1, user: "x" }]) {
        expect(() => reduceEvent(before, { t, d }, env()), `${t} ${JSON.stringify(d)}`).not.toThrow();
        const change = reduceEvent(before, { t, d }, env());
        if (t.endsWith("_update") && Array.isArray(d) && ["sections_update", "categories_update", "org_update", "commands_update"].includes(t)) continue;
        expect(change, `${t} ${JSON.stringify(d)}`).toBeNull();
      }
    }
  });
});

describe("applyEvent rules", () => {
  const create = (s: SessionState, m: ReturnType<typeof msg>, e = env()) => ({ ...s, ...reduceEvent(s, { t: "message_create", d: m }, e) });
  const mine = (n: number, channel: string) => msg(n, channel, { author: { user_id: Ids.admin, name: "김하늘" } });

  it("read state: counts, own messages, blocked and deleted authors, hidden conversations", () => {
    const cases: { name: string; events: ReturnType<typeof msg>[]; e?: ReturnType<typeof env>; channel: string; unread: number; mentions: number; lastRead?: string | null }[] = [
      { name: "two plain messages", channel: Ids.general, events: [msg(10, Ids.general), msg(11, Ids.general)], unread: 2, mentions: 0 },
      { name: "a mention", channel: Ids.general, events: [msg(10, Ids.general, { mentions: [Ids.admin] }), msg(11, Ids.general)], unread: 2, mentions: 1 },
      { name: "everyone", channel: Ids.general, events: [msg(10, Ids.general, { mention_everyone: true })], unread: 1, mentions: 1 },
      { name: "a direct message always mentions", channel: Ids.dm, events: [msg(10, Ids.dm), msg(11, Ids.dm)], unread: 2, mentions: 2 },
      { name: "own message resets and reads", channel: Ids.general, events: [msg(10, Ids.general, { mentions: [Ids.admin] }), mine(11, Ids.general)], unread: 0, mentions: 0, lastRead: mid(11) },
      { name: "blocked author advances only", channel: Ids.general, events: [msg(10, Ids.general, { mentions: [Ids.admin] })], e: env({ blocked: { [Ids.jiwoo]: true } }), unread: 0, mentions: 0 },
      { name: "deleted message advances only", channel: Ids.general, events: [msg(10, Ids.general, { deleted: true })], unread: 0, mentions: 0 },
      { name: "an older message changes nothing", channel: Ids.general, events: [msg(11, Ids.general), msg(10, Ids.general)], unread: 1, mentions: 0 },
    ];
    for (const c of cases) {
      let s = baseState();
      for (const m of c.events) s = create(s, m, c.e);
      const rs = s.reads[c.channel]!;
      expect([rs.unread_count, rs.mention_count], c.name).toEqual([c.unread, c.mentions]);
      expect(rs.last_message_id, c.name).toBe(c.events.map((m) => m.id).sort().at(-1));
      if (c.lastRead !== undefined) expect(rs.last_read_id, c.name).toBe(c.lastRead);
    }
  });

  it("a direct conversation hidden up to a message restarts its count with the first newer one", () => {
    let s = baseState();
    s = create(s, msg(10, Ids.dm));
    s = create(s, msg(11, Ids.dm));
    expect(s.reads[Ids.dm]?.unread_count).toBe(2);
    s = create(s, msg(12, Ids.dm), env({ hiddenDms: { [Ids.dm]: mid(11) } }));
    expect([s.reads[Ids.dm]?.unread_count, s.reads[Ids.dm]?.mention_count]).toEqual([1, 1]);
  });

  it("a detached window keeps its messages but the read state still advances", () => {
    const s = { ...baseState(), detached: { [Ids.general]: true as const } };
    const after = create(s, msg(10, Ids.general));
    expect(after.messages).toBe(s.messages);
    expect(after.reads[Ids.general]?.last_message_id).toBe(mid(10));
  });

  it("thread replies go to their loaded thread and stay out of the channel unless also shown there", () => {
    const s = baseState();
    const reply = create(s, msg(10, Ids.general, { thread_id: mid(1) }));
    expect(reply.threads[mid(1)]?.messages.map((m) => m.id)).toEqual([mid(3), mid(10)]);
    expect(reply.messages).toBe(s.messages);
    expect(reply.reads).toBe(s.reads);
    const both = create(s, msg(11, Ids.general, { thread_id: mid(1), also_in_channel: true }));
    expect(both.messages[Ids.general]?.at(-1)?.id).toBe(mid(11));
  });

  it("the read marker follows only while the end is seen", () => {
    const s = baseState();
    expect(create(s, msg(10, Ids.general)).readMarker[Ids.general]).toBe(mid(10));
    expect(create(s, msg(10, Ids.general), env({ windowFocused: false })).readMarker).toBe(s.readMarker);
    const scrolled = { ...s, readMarker: { [Ids.general]: mid(0) } };
    expect(create({ ...scrolled, reads: { ...s.reads, [Ids.general]: { ...s.reads[Ids.general]!, last_message_id: mid(5) } } }, msg(10, Ids.general)).readMarker).toBe(scrolled.readMarker);
    expect(create(scrolled, mine(10, Ids.general), env({ windowFocused: false })).readMarker[Ids.general]).toBe(mid(10));
  });

  it("a voice channel's chat collects unseen messages once while covered", () => {
    const covered = env({ chatVisible: () => false });
    let s = create(baseState(), msg(10, Ids.voice), covered);
    s = create(s, msg(10, Ids.voice), covered);
    expect(s.voiceUnseen[Ids.voice]).toEqual([mid(10)]);
    expect(create(baseState(), msg(10, Ids.voice)).voiceUnseen).toEqual({});
  });

  it("a late update of a deleted message keeps it deleted; an older poll keeps the stored poll", () => {
    const gone = msg(5, Ids.general, { deleted: true, content: "" });
    const poll = (version: number, votes: number) => ({ kind: "poll", version, counts: [votes] });
    const s = { ...baseState(), messages: { [Ids.general]: [gone, msg(6, Ids.general, { chat_tool: poll(3, 9) })] } };
    const late = { ...s, ...reduceEvent(s, { t: "message_update", d: msg(5, Ids.general, { content: "되살아남", thread: { reply_count: 2, last_reply_at: null, participant_ids: [] } }) }, env()) };
    expect(late.messages[Ids.general]?.[0]).toMatchObject({ deleted: true, content: "", thread: { reply_count: 2 } });
    const older = { ...s, ...reduceEvent(s, { t: "message_update", d: msg(6, Ids.general, { content: "고침", chat_tool: poll(2, 1) }) }, env()) };
    expect(older.messages[Ids.general]?.[1]).toMatchObject({ content: "고침", chat_tool: poll(3, 9) });
  });

  it("an update refreshes reply previews; a delete clears them", () => {
    const s = baseState();
    const edited = { ...s, ...reduceEvent(s, { t: "message_update", d: msg(1, Ids.general, { content: "새 내용" }) }, env()) };
    expect(edited.messages[Ids.general]?.[1]?.reply_preview?.excerpt).toBe("새 내용");
    const removed = { ...s, ...reduceEvent(s, { t: "message_delete", d: { channel_id: Ids.general, message_id: mid(1) } }, env()) };
    expect(removed.messages[Ids.general]?.map((m) => [m.id, m.reply_preview])).toEqual([[mid(2), null]]);
    expect(removed.threads[mid(1)]).toBeUndefined();
  });

  it("presence, receipts and typing", () => {
    const s = baseState();
    expect(reduceEvent({ ...s, onlineDevices: null }, { t: "presence_devices", d: { devices: { [Ids.jiwoo]: ["desktop"] }, auto_away: [] } }, env())).toBeNull();
    const off = reduceEvent(s, { t: "presence_devices", d: { devices: { [Ids.admin]: [] }, auto_away: [] } }, env());
    expect(off?.onlineDevices?.[Ids.admin]).toBeUndefined();
    const withReceipt = { ...s, dmReceipts: { [Ids.dm]: mid(5) } };
    expect(reduceEvent(withReceipt, { t: "dm_receipt", d: { channel_id: Ids.dm, message_id: mid(4) } }, env())).toBeNull();
    expect(reduceEvent(withReceipt, { t: "dm_receipt", d: { channel_id: Ids.dm, message_id: mid(5) } }, env())).toBeNull();
    expect(reduceEvent(s, { t: "typing_start", d: { channel_id: Ids.dev, user_id: Ids.admin } }, env())).toBeNull();
    expect(reduceEvent(s, { t: "typing_start", d: { channel_id: Ids.dev, user_id: Ids.jiwoo } }, env({ now: 5 }))?.typing?.[Ids.dev]).toEqual({ [Ids.jiwoo]: 8005 });
  });

  it("ready keeps the active channel when it still exists, else takes the first joined text channel", () => {
    const s = { ...baseState(), activeId: Ids.dev };
    expect(reduceEvent(s, { t: "ready", d: readyPayload() }, env())?.activeId).toBe(Ids.dev);
    const gone = { ...s, activeId: "c3d1a7f0-2e58-4b9a-8d20-0000000000ff" };
    expect(reduceEvent(gone, { t: "ready", d: readyPayload() }, env())?.activeId).toBe(Ids.general);
    const bare = { ...readyPayload(), online_devices: undefined, categories: undefined, thread_badges: undefined, activity_unseen: undefined, dm_receipts: undefined, channel_moderation: undefined };
    const change = reduceEvent(s, { t: "ready", d: bare }, env());
    expect([change?.onlineDevices, change?.categories, change?.threadBadges, change?.activityUnseen]).toEqual([{}, [], {}, 0]);
  });

  it("channel removal moves the active channel and closes its panel", () => {
    const s = { ...baseState(), activeId: Ids.general, panel: { kind: "members", channelId: Ids.general } };
    const change = reduceEvent(s, { t: "channel_remove", d: { channel_id: Ids.general } }, env());
    expect(change).toMatchObject({ activeId: Ids.notice, panel: null });
    expect(change?.messages?.[Ids.general]).toBeUndefined();
  });
});
