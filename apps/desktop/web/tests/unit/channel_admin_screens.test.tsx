import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionStore, type Member, type SessionState } from "../../src/state";
import type { FakeCall } from "../../src/bridge/fake";
import { settle, withFakeNative } from "../support/fake_bridge";
import { Ids, baseState } from "../support/state_fixture";
import { channelTabs } from "../../src/features/admin/channel_settings";
import { MoveCategoryDialog } from "../../src/features/admin/category";
import { moveCategory } from "../../src/features/admin/actions";
import { OverwriteEditor, channelSource } from "../../src/features/admin/overwrite_editor";
import { InviteDialog, MemberList } from "../../src/features/admin/members";
import { AdmissionTab, ParticipantModeration } from "../../src/features/admin/voice_policy";
import { WebhooksTab } from "../../src/features/admin/webhooks";
import { IntegrationsTab, kCheckDelayMs, kPendingPollMs } from "../../src/features/admin/integrations";
import { AppsTab } from "../../src/features/admin/apps";
import { CreateChannelDialog, creationRequest, type CreationInput } from "../../src/features/admin/create_channel";
import { kNoPolicy } from "../../src/features/admin/voice_policy";

const box = withFakeNative();
let root: Root;
let container: HTMLElement;
beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  sessionStore.setState(baseState(), true);
});
afterEach(() => {
  act(() => root.unmount());
  document.body.replaceChildren();
  vi.useRealTimers();
});

const render = async (node: ReactNode) => {
  await act(async () => root.render(node));
  await act(() => settle());
};
const $ = <E extends Element = HTMLElement>(sel: string) => document.querySelector<E & HTMLElement>(sel);
const $$ = (sel: string) => [...document.querySelectorAll<HTMLElement>(sel)];
const byText = (text: string, sel = "button") => $$(sel).find((e) => e.textContent?.trim() === text);
const click = async (el: Element | null | undefined) => {
  if (!el) throw new Error("nothing to click");
  await act(async () => (el as HTMLElement).click());
  await act(() => settle());
};
const type = async (el: HTMLInputElement | null, value: string) => {
  if (!el) throw new Error("no input");
  const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  await act(async () => {
    set?.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await act(() => settle());
};
const patch = (over: Partial<SessionState>) => sessionStore.setState(over);

/** Routes "api_call" by method and path; unrouted requests answer null. */
function rest(routes: Record<string, (call: FakeCall) => { ok?: unknown; err?: unknown }>) {
  box.fake.answer("api_call", (call) => routes[`${String(call.args.method)} ${String(call.args.path)}`]?.(call) ?? { ok: null });
}
const restCalls = () => box.fake.callsOf("api_call").map((c) => `${String(c.args.method)} ${String(c.args.path)}`);

describe("overwrite editor", () => {
  it("allow 18432, ✕ on 메시지 보내기, 저장 → set_overwrite allow 16384 deny 2048", async () => {
    box.fake.answer("list_overwrites", { ok: [{ kind: "role", target_id: Ids.roleEveryone, allow: 18432, deny: 0 }, { kind: "role", target_id: "0b9c7a4e-1d2f-4a60-8c11-00000000dead", allow: 0, deny: 0 }] });
    await render(<OverwriteEditor source={channelSource(Ids.general)} emptyText="없음" />);
    expect($$(".perm-target").map((b) => b.textContent)).toEqual(["역할 @everyone", "역할 (삭제된 역할)"]);
    await click($(".perm-target"));
    const row = $('.perm-row[data-bit="SEND_MESSAGES"]');
    expect(row?.querySelector(".tri-allow")?.classList.contains("active")).toBe(true);
    expect($$(".perm-group h4").map((h) => h.textContent)).toEqual(["채널", "메시지", "파일", "음성 · 화상"]);
    await click(row?.querySelector(".tri-deny"));
    await click(byText("저장"));
    expect(box.fake.callsOf("set_overwrite")[0]?.args).toEqual({ channelId: Ids.general, kind: "role", targetId: Ids.roleEveryone, allow: 16384, deny: 2048 });
    expect(box.fake.callsOf("list_overwrites")).toHaveLength(2);
  });

  it("a set JSON could not carry exactly is refused with an error, and a failure keeps the pending edit", async () => {
    box.fake.answer("list_overwrites", { ok: [{ kind: "user", target_id: Ids.jiwoo, allow: 2 ** 60, deny: 0 }] });
    await render(<OverwriteEditor source={channelSource(Ids.general)} emptyText="없음" />);
    await click($(".perm-target"));
    await click(byText("저장"));
    expect($(".error-text")?.textContent).toBe("권한 값이 너무 커서 저장할 수 없습니다. 서버의 권한 값을 확인하세요.");
    expect(box.fake.callsOf("set_overwrite")).toHaveLength(0);

    box.fake.answer("list_overwrites", { ok: [] });
    box.fake.answer("set_overwrite", { err: "missing permission: MANAGE_CHANNELS" });
    await render(<OverwriteEditor source={channelSource(Ids.dev)} emptyText="채널 전용 권한이 없습니다." />);
    expect($(".perm-targets .hint")?.textContent).toBe("채널 전용 권한이 없습니다.");
    const picker = $<HTMLSelectElement>(".perm-targets select");
    await act(async () => {
      if (!picker) return;
      picker.value = `user:${Ids.jiwoo}`;
      picker.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await click($('.perm-row[data-bit="VIEW_CHANNEL"] .tri-allow'));
    await click(byText("저장"));
    expect($(".error-text")?.textContent).toBe("'채널 관리' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요.");
    expect($('.perm-row[data-bit="VIEW_CHANNEL"] .tri-allow')?.classList.contains("active")).toBe(true);
  });
});

describe("channel settings tabs", () => {
  const MANAGE_WEBHOOKS = 16;
  it.each([
    ["administrator", {}, ["general", "admission", "permissions", "integrations", "webhooks"]],
    ["moderator", { my: 1024 + 2048, mod: true }, ["general", "admission", "integrations"]],
    ["webhook-only user", { my: 1024 + MANAGE_WEBHOOKS }, ["integrations", "webhooks"]],
    ["department channel without the organisation-wide bit", { dept: true, org: 1024 }, ["general", "admission", "integrations", "webhooks"]],
    ["voice channel of a moderator", { my: 1024, mod: true, voice: true }, ["general", "admission"]],
  ] as const)("%s", (_, o: { my?: number; mod?: boolean; dept?: boolean; org?: number; voice?: boolean }, tabs) => {
    const s = baseState();
    const id = o.voice ? Ids.voice : Ids.general;
    const channel = s.channels[id]!;
    s.channels[id] = { ...channel, my_permissions: o.my ?? channel.my_permissions, org_unit_id: o.dept ? "u1" : null };
    if (o.mod) s.channelMod[id] = { channel_id: id, moderators: [Ids.admin], blocks: [] };
    if (o.org !== undefined && s.me) s.me = { ...s.me, permissions: o.org };
    expect(channelTabs(s, id)).toEqual(tabs);
  });
});

describe("categories", () => {
  const cats = [
    { id: "9d0c6d3e-0000-4000-8000-000000000001", name: "사내", position: 1 },
    { id: "9d0c6d3e-0000-4000-8000-000000000002", name: "외부", position: 1 },
  ];
  it("moving a public channel into a category it does not match syncs; the request is exact", async () => {
    patch({ categories: cats });
    box.fake.answer("list_overwrites", { ok: [{ kind: "role", target_id: Ids.roleEveryone, allow: 0, deny: 2048 }] });
    box.fake.answer("update_channel", (c) => ({ ok: { ...sessionStore.getState().channels[Ids.general], category_id: (c.args.req as { category_id: string }).category_id } }));
    rest({ [`GET /categories/${cats[1]!.id}/overwrites`]: () => ({ ok: [] }) });
    const modal = { kind: "moveCategory", channelId: Ids.general };
    await render(<MoveCategoryDialog modal={modal} onClose={() => undefined} />);
    const sel = $<HTMLSelectElement>(".move-category select");
    await act(async () => {
      if (!sel) return;
      sel.value = cats[1]!.id;
      sel.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await act(() => settle());
    expect($(".move-category .warning")?.textContent).toBe("채널에 따로 지정된 권한 1개가 카테고리 권한으로 바뀝니다.");
    await click(byText("옮기기"));
    expect(box.fake.callsOf("update_channel")[0]?.args).toEqual({ channelId: Ids.general, req: { category_id: cats[1]!.id, sync_permissions: true } });
    expect(sessionStore.getState().channels[Ids.general]?.category_id).toBe(cats[1]!.id);
  });

  it("reorder with equal positions sends two PATCHes, the moved one first", async () => {
    patch({ categories: cats });
    rest({});
    await act(() => moveCategory(cats[1]!.id, -1));
    expect(box.fake.callsOf("api_call").map((c) => [c.args.path, c.args.body])).toEqual([
      [`/categories/${cats[1]!.id}`, { position: 0 }],
      [`/categories/${cats[0]!.id}`, { position: 1 }],
    ]);
  });
});

describe("members", () => {
  const many = (n: number): Record<string, Member> =>
    Object.fromEntries(
      Array.from({ length: n }, (_, i) => {
        const id = `7e57e57e-0000-4000-8000-${String(i).padStart(12, "0")}`;
        return [id, { user: { id, username: `u${i}`, display_name: `사람${i}` }, role_ids: [], online: true }];
      }),
    );

  it("250 picks go as 100, 100 and 50; a failure keeps the dialog and 다시 추가 resends from the failed batch", async () => {
    patch({ members: { ...sessionStore.getState().members, ...many(250) }, channelMembers: { [Ids.general]: [Ids.admin] } });
    let failNext = true;
    const sizes: number[] = [];
    rest({
      [`POST /channels/${Ids.general}/members`]: (c) => {
        const ids = (c.args.body as { user_ids: string[] }).user_ids;
        sizes.push(ids.length);
        if (sizes.length === 2 && failNext) {
          failNext = false;
          return { err: { code: "x", message: "too many" } };
        }
        return { ok: null };
      },
    });
    const onClose = vi.fn();
    await render(<InviteDialog modal={{ kind: "invite", channelId: Ids.general }} onClose={onClose} />);
    await click($('.org-unit-row input[aria-label="전체 구성원"]'));
    const button = $(".invite .actions .primary");
    expect(button?.textContent).toBe("253명 추가");
    await click(button);
    expect(sizes).toEqual([100, 100]);
    expect($(".invite .error-text")?.textContent).toBe("too many");
    expect(button?.textContent).toBe("다시 추가");
    expect(onClose).not.toHaveBeenCalled();
    await click(button);
    expect(sizes).toEqual([100, 100, 100, 53]);
    expect(onClose).toHaveBeenCalled();
  });

  it("members in order, with menus by ability: an owner appoints plain members but not a channel manager", async () => {
    const s = sessionStore.getState();
    patch({
      channels: { ...s.channels, [Ids.general]: { ...s.channels[Ids.general]!, my_permissions: 1024 + 2048 } },
      channelMembers: { [Ids.general]: [Ids.admin, Ids.jiwoo, Ids.minjun, "5f0e3c2a-8b41-4d7e-9a10-000000000004"] },
      channelMod: { [Ids.general]: { channel_id: Ids.general, owner_id: Ids.admin, moderators: [], blocks: [] } },
      members: { ...s.members, [Ids.jiwoo]: { ...s.members[Ids.jiwoo]!, online: true, auto_away: true } },
    });
    rest({ [`GET /channels/${Ids.general}/members`]: () => ({ ok: sessionStore.getState().channelMembers[Ids.general] }) });
    await render(<MemberList panel={{ kind: "members", channelId: Ids.general }} />);
    const rows = $$(".member-row[data-user]");
    expect(rows.map((r) => r.querySelector(".name")?.textContent)).toEqual(["김하늘", "이지우", "박민준", "최서연"]);
    const menuOf = (id: string) => $(`.member-row[data-user="${id}"] .member-menu`);
    expect(menuOf(Ids.admin)).toBeNull();
    expect(menuOf(Ids.minjun)).toBeNull(); // 팀장 grants MANAGE_CHANNELS: level 3
    await click(menuOf(Ids.jiwoo));
    expect($$(".menu-label").map((e) => e.textContent)).toEqual(["관리자로 지정", "채널에서 내보내기"]);
  });
});

describe("voice admission", () => {
  it("an old server without the microphone switches loads them off and saves all four", async () => {
    rest({
      [`GET /channels/${Ids.voice}/voice/admission`]: () => ({ ok: { enabled: true, exempt: [Ids.jiwoo, "5f0e3c2a-8b41-4d7e-9a10-0000000000ff"], waiting: [] } }),
      [`PUT /channels/${Ids.voice}/voice/admission`]: () => ({ ok: { channel_id: Ids.voice, voice_approval: true, moderators: [], blocks: [] } }),
    });
    await render(<AdmissionTab channelId={Ids.voice} />);
    const boxes = $$(".voice-policy > label input").map((i) => (i as HTMLInputElement).checked);
    expect(boxes).toEqual([true, false, false]);
    expect($$(".voice-policy .chip").map((c) => c.textContent)).toEqual(["이지우 ✕", "미등록 ✕"]);
    await click(byText("저장"));
    expect(box.fake.callsOf("api_call").at(-1)?.args.body).toEqual({ enabled: true, exempt: [Ids.jiwoo, "5f0e3c2a-8b41-4d7e-9a10-0000000000ff"], mute_on_join: false, mic_approval: false });
    expect($(".ok-text")?.textContent).toBe("입장 설정을 저장했습니다.");
    expect(sessionStore.getState().channelMod[Ids.voice]?.voice_approval).toBe(true);
  });
});

describe("voice moderation", () => {
  it("a moderator forces off and removes a plain participant but does not appoint; a voice-server refusal reads as saved", async () => {
    const s = sessionStore.getState();
    patch({
      channels: { ...s.channels, [Ids.voice]: { ...s.channels[Ids.voice]!, my_permissions: 1024 + 1048576 } },
      channelMod: { [Ids.voice]: { channel_id: Ids.voice, owner_id: Ids.minjun, moderators: [Ids.admin], blocks: [] } },
    });
    rest({ [`PUT /channels/${Ids.voice}/voice/blocks/${Ids.jiwoo}`]: () => ({ err: { code: "x", message: "Voice server unreachable" } }) });
    await render(<ParticipantModeration channelId={Ids.voice} userId={Ids.jiwoo} onClose={() => undefined} />);
    expect($$(".voice-moderation label").map((l) => l.textContent?.trim())).toEqual(["마이크 강제로 끄기 모두에게", "카메라 강제로 끄기 모두에게"]);
    expect(byText("내보내기")).toBeDefined();
    await click($(".voice-moderation input"));
    expect(box.fake.callsOf("api_call").at(-1)?.args.body).toEqual({ mic: true });
    expect($(".voice-moderation .error-text")?.textContent).toBe("저장했지만 음성 서버에 바로 적용하지 못했습니다. 다시 입장하면 적용됩니다.");
  });
});

describe("webhooks", () => {
  it("the created address shows once with its sample, and is gone after reopening; empty names become 관리 서버", async () => {
    const url = "https://127.0.0.1:1/api/v1/webhooks/abc/secret";
    box.fake.answer("create_webhook", (c) => ({ ok: { id: "w1", channel_id: Ids.general, name: c.args.name, url } }));
    box.fake.answer("list_webhooks", { ok: [{ id: "w1", channel_id: Ids.general, name: "관리 서버", created_at: "2026-12-31T01:00:00Z" }, { id: "w2", channel_id: Ids.general, name: "남의 것", pending_url: true, created_by: Ids.jiwoo, created_at: "2026-12-31T01:00:00Z" }] });
    await render(<WebhooksTab channelId={Ids.general} />);
    await click(byText("＋ 웹훅 만들기"));
    expect(box.fake.callsOf("create_webhook")[0]?.args.name).toBe("관리 서버");
    expect($<HTMLInputElement>(".show-once input")?.value).toBe(url);
    expect($(".sample")?.textContent).toContain(`'${url}'`);
    expect($$(".webhook-list li").at(1)?.textContent).toContain(" · URL 발급 대기");
    expect(byText("URL 발급")).toBeUndefined();
    await act(async () => root.render(<p />));
    await render(<WebhooksTab channelId={Ids.general} />);
    expect($(".show-once")).toBeNull();
    expect(document.body.textContent).not.toContain("secret");
  });

  it("changing the outgoing address clears the consent", async () => {
    rest({ [`GET /channels/${Ids.general}/outgoing-webhooks`]: () => ({ ok: [] }) });
    await render(<WebhooksTab channelId={Ids.general} />);
    const out = $(".webhooks-out")!;
    await type(out.querySelector<HTMLInputElement>('input[maxlength="64"]'), "접수");
    await type(out.querySelector<HTMLInputElement>('input[type="url"]'), "https://hooks.example.com/a");
    await click(out.querySelector('input[type="checkbox"]'));
    expect(byText("자동 전송 시작")?.hasAttribute("disabled")).toBe(false);
    await type(out.querySelector<HTMLInputElement>('input[type="url"]'), "https://hooks.example.com/b");
    expect(out.querySelector<HTMLInputElement>('input[type="checkbox"]')?.checked).toBe(false);
    expect(byText("자동 전송 시작")?.hasAttribute("disabled")).toBe(true);
  });
});

describe("integrations", () => {
  it("an address with a user name is refused before any request; a pending origin is asked at 350 ms and every 10 s", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    let status = "pending";
    rest({
      [`GET /channels/${Ids.general}/integrations`]: () => ({ ok: { can_manage: true, svn_poll_secs: 20, connections: [], subscriptions: [] } }),
      [`POST /channels/${Ids.general}/integrations/server`]: () => ({ ok: { origin: "https://git.example.com", status } }),
    });
    await render(<IntegrationsTab channelId={Ids.general} />);
    expect($(".integrations .hint")?.textContent).toContain("SVN은 1분마다");
    await click(byText("＋GitLab 계정 연결"));
    const input = $<HTMLInputElement>('.integ-form input[type="url"]');
    await type(input, "https://me:pw@git.example.com");
    await act(async () => void vi.advanceTimersByTime(20_000));
    expect($(".integ-form .error-text")?.textContent).toBe("계정 정보, 쿼리, #이 없는 HTTPS 주소를 입력하세요.");
    expect(restCalls()).toEqual([`GET /channels/${Ids.general}/integrations`]);

    await type(input, "https://git.example.com/group/project");
    await act(async () => void vi.advanceTimersByTime(kCheckDelayMs - 1));
    expect(restCalls()).toHaveLength(1);
    await act(async () => void vi.advanceTimersByTime(1));
    await act(() => settle());
    const asked = () => box.fake.callsOf("api_call").filter((c) => String(c.args.path).endsWith("/integrations/server"));
    expect(asked().map((c) => c.args.body)).toEqual([{ provider: "gitlab", base_url: "https://git.example.com" }]);
    expect($(".integ-approval")?.textContent).toContain("관리자 승인 대기 중입니다.");
    await act(async () => void vi.advanceTimersByTime(kPendingPollMs - 1));
    expect(asked()).toHaveLength(1);
    status = "approved";
    await act(async () => void vi.advanceTimersByTime(1));
    await act(() => settle());
    expect(asked()).toHaveLength(2);
    expect($(".integ-approval")?.textContent).toContain("연결할 수 있는 서버입니다.");
    await act(async () => void vi.advanceTimersByTime(3 * kPendingPollMs));
    expect(asked()).toHaveLength(2);
    expect($('.integ-form input[type="password"]')).not.toBeNull();
  });
});

describe("apps", () => {
  const app = (over: Record<string, unknown> = {}) => ({
    bot: { id: "a1b2c3d4-0000-4000-8000-000000000001", username: "bugbot", display_name: "버그 봇" },
    owner_id: Ids.jiwoo,
    description: "버그를 모읍니다",
    requested_permissions: 1024 + 2048 + 32,
    granted_permissions: 0,
    intents: 9,
    installed: false,
    request: "pending",
    ...over,
  });

  it("a review grants only bits the reviewer holds; the new token shows once; the 26th command is refused", async () => {
    const s = sessionStore.getState();
    patch({ me: { ...s.me!, permissions: 256 + 2 ** 34 + 1024 + 2048 } });
    const created = app({ bot: { id: "a1b2c3d4-0000-4000-8000-000000000002", username: "newbot", display_name: "새 봇" }, request: null, requested_permissions: 0 });
    rest({
      "GET /apps": () => ({ ok: [app()] }),
      [`POST /apps/${app().bot.id}/review`]: () => ({ ok: app({ installed: true, request: "approved", granted_permissions: 3072 }) }),
      "POST /apps": () => ({ ok: { token: "bot-token-xyz", app: created } }),
      [`GET /bots/${created.bot.id}/app`]: () => ({ ok: { interaction_url: "", commands: Array.from({ length: 24 }, (_, i) => ({ command: `/c${i}` })), has_signing_secret: false } }),
    });
    await render(<AppsTab />);
    expect($(".reviews h4")?.textContent).toBe("검토 대기 1건");
    const boxes = $$(".review-card .perm-boxes label");
    expect(boxes.map((l) => [l.textContent?.trim(), (l.querySelector("input") as HTMLInputElement).checked, (l.querySelector("input") as HTMLInputElement).disabled])).toEqual([
      ["채널 보기", true, false],
      ["메시지 보내기", true, false],
      ["메시지 관리", false, true],
    ]);
    await click(byText("승인", ".review-card button"));
    expect(box.fake.callsOf("api_call").find((c) => String(c.args.path).endsWith("/review"))?.args.body).toEqual({ approve: true, permissions: 3072 });
    expect($(".app-status")?.textContent).toBe("설치됨");

    await type($<HTMLInputElement>('input[aria-label="앱 이름 (예: 버그 처리 봇)"]'), "새 봇");
    await type($<HTMLInputElement>('input[aria-label="아이디 (영문)"]'), "newbot");
    await click(byText("앱 만들기"));
    expect($<HTMLInputElement>(".app-create .show-once input")?.value).toBe("bot-token-xyz");
    expect(box.fake.callsOf("api_call").find((c) => c.args.path === "/apps" && c.args.method === "POST")?.args.body).toEqual({ username: "newbot", display_name: "새 봇" });
    const add = byText("+ 명령 추가");
    await click(add);
    expect(add?.hasAttribute("disabled")).toBe(true);
    expect($$(".command-block")).toHaveLength(25);
    await click(add);
    expect($$(".command-block")).toHaveLength(25);
    expect(JSON.stringify(sessionStore.getState())).not.toContain("bot-token-xyz");
  });
});

describe("channel creation", () => {
  const base: CreationInput = {
    name: " 프로젝트 ", topic: "", kind: "text", department: false, unitId: null, autoJoin: false, isPrivate: false,
    picked: [Ids.admin, Ids.jiwoo, Ids.minjun], meId: Ids.admin, deptPeople: null, categoryId: "9d0c6d3e-0000-4000-8000-000000000001", mayManage: true, policy: kNoPolicy,
  };
  it.each([
    ["public text: invited afterwards, with its category", {}, { member_ids: [], is_private: false, category_id: base.categoryId }, [Ids.jiwoo, Ids.minjun]],
    ["private: picked people without the creator", { isPrivate: true }, { member_ids: [Ids.jiwoo, Ids.minjun], is_private: true }, []],
    ["no category without the management bit", { mayManage: false }, { category_id: undefined }, [Ids.jiwoo, Ids.minjun]],
    ["department with everyone joining", { department: true, unitId: "u1", autoJoin: true, deptPeople: new Set([Ids.jiwoo]) }, { member_ids: [], auto_join: true, org_unit_id: "u1", is_private: true, category_id: undefined }, []],
    ["department: only its people", { department: true, unitId: "u1", deptPeople: new Set([Ids.jiwoo]) }, { member_ids: [Ids.jiwoo], auto_join: false }, []],
    ["exemptions only with approval on", { isPrivate: true, policy: { ...kNoPolicy, exempt: [Ids.jiwoo] } }, { voice_exempt: [], voice_approval: false }, []],
  ] as const)("%s", (_, over, fields, invite) => {
    const { req, inviteAfter } = creationRequest({ ...base, ...over } as CreationInput);
    expect(req.name).toBe("프로젝트");
    for (const [k, v] of Object.entries(fields)) expect(req[k], k).toEqual(v);
    expect(inviteAfter).toEqual(invite);
  });

  it("only private creation: the box is ticked and locked", async () => {
    const s = sessionStore.getState();
    patch({ me: { ...s.me!, permissions: 2 ** 25 + 1024 } });
    await render(<CreateChannelDialog modal={{ kind: "createChannel", channelKind: "text" }} onClose={() => undefined} />);
    const privateBox = $$(".create-channel label").find((l) => l.textContent?.includes("비공개 채널 — "));
    const input = privateBox?.querySelector("input") as HTMLInputElement;
    expect([input.checked, input.disabled]).toEqual([true, true]);
    expect(privateBox?.textContent).toContain(" (비공개 채널만 만들 수 있습니다)");
  });
});
