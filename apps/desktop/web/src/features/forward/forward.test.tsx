import { act } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { byText, click, type } from "../../../tests/support/dom";
import { withDomRoot } from "../../../tests/support/dom_root";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { baseState, Ids, msg } from "../../../tests/support/state_fixture";
import { applyEvent, bitValue, sessionStore, type Channel, type Message } from "../../state";
import { ForwardDialog } from "./forward_dialog";
import { carried, forwardTargets, matchTargets, type ForwardTarget } from "./targets";

const native = withFakeNative();
const dom = withDomRoot();
const minjun = Ids.minjun;
const seoyeon = "5f0e3c2a-8b41-4d7e-9a10-000000000004";

beforeEach(() => sessionStore.setState(baseState()));

const target = (key: string, name: string, detail: string, channelId: string | null): ForwardTarget => ({ key, name, detail, channelId, userId: channelId ? null : key, isPrivate: false, files: true });

describe("forward targets", () => {
  it("lists writable joined channels but the source, people with their DM, self, and new DMs only with START_DMS", () => {
    const s = sessionStore.getState();
    const keys = (list: ForwardTarget[]) => list.map((t) => `${t.name}:${t.channelId ? "c" : "new"}:${t.detail}`).sort();
    expect(keys(forwardTargets(s, Ids.general, { [seoyeon]: true }))).toEqual([
      "공지사항:c:공개 채널", "김하늘:new:나에게 보내기", "개발팀:c:비공개 채널", "박민준:new:@minjun", "이지우:c:@jiwoo",
    ].sort());
    const me = s.me as NonNullable<typeof s.me>;
    const noStart = { ...s, me: { ...me, permissions: me.permissions - bitValue("START_DMS") } };
    const channels = { ...s.channels, [Ids.notice]: { ...(s.channels[Ids.notice] as Channel), my_permissions: bitValue("SEND_MESSAGES") } };
    const limited = forwardTargets({ ...noStart, channels }, Ids.dm, {});
    expect(keys(limited)).toEqual(["공지사항:c:공개 채널", "김하늘:new:나에게 보내기", "개발팀:c:비공개 채널", "일반:c:공개 채널"].sort());
    expect(limited.find((t) => t.name === "공지사항")?.files).toBe(false);
  });

  it.each([
    ["@지우", ["이지우"]],
    ["#개발", ["개발팀"]],
    ["ㄱㅎ", ["김하늘"]],
    ["", ["개발팀", "공개방", "이지우", "김하늘", "박민준"]],
    ["minjun", ["박민준"]],
    ["개", ["개발팀", "공개방"]],
  ])("matches %s", (query, names) => {
    const list = [target("1", "김하늘", "나에게 보내기", null), target("2", "이지우", "@jiwoo", "c2"), target("3", "개발팀", "비공개 채널", "c3"), target("4", "박민준", "@minjun", null), target("5", "공개방", "공개 채널", "c5")];
    expect(matchTargets(list, query).map((t) => t.name)).toEqual(names);
  });

  it("carries content and embed texts, file names, expiry and offers", () => {
    const m = msg(1, Ids.general, {
      content: "본문",
      embeds: [{ title: "제목", description: null }, { title: null, description: "설명" }],
      attachments: [{ id: "a", filename: "a.pdf", content_type: "application/pdf", size: 1, retention: { expires_at: "2026-01-01T00:00:00Z" } } as never],
      p2p_files: [{ offer_id: "o", filename: "x" }],
    });
    expect(carried(m, Date.parse("2025-12-31T00:00:00Z"))).toEqual({ text: "본문\n제목\n설명", files: ["a.pdf"], expired: false, offers: 1 });
    expect(carried(m, Date.parse("2026-01-01T00:00:00Z")).expired).toBe(true);
  });
});

describe("forward dialog", () => {
  const message: Message = msg(1, Ids.general, { content: "전달할 내용", edited_at: null });
  const pick = (name: string) => click(byText(document.body, ".forward-targets .row-name", name)?.closest("button"));

  it("sends target by target; the second failing stays selected with its error", async () => {
    const dm: Channel = { id: "c3d1a7f0-2e58-4b9a-8d20-0000000000aa", kind: "dm", name: "", my_permissions: 34359738367, membership: {}, recipients: [{ id: Ids.admin, username: "admin", display_name: "김하늘" }, { id: minjun, username: "minjun", display_name: "박민준" }] };
    native.fake.answer("open_dm", { ok: dm });
    native.fake.answer("api_call", (call) =>
      (call.args.body as { channel_id: string }).channel_id === Ids.dev ? { err: { code: "forbidden", message: "권한이 없습니다" } } : { ok: null },
    );
    await dom.render(<ForwardDialog modal={{ message }} onClose={() => undefined} />);
    await pick("#공지사항");
    await pick("🔒개발팀");
    await pick("박민준");
    await click(byText(document.body, "button", "3곳에 전달"));
    await act(() => settle());
    const sent = native.fake.callsOf("api_call").map((c) => (c.args.body as { channel_id: string }).channel_id);
    expect(sent).toEqual([Ids.notice, Ids.dev, dm.id]);
    expect(native.fake.callsOf("open_dm").map((c) => c.args.userId)).toEqual([minjun]);
    const pressed = [...document.querySelectorAll(".forward-targets button[aria-pressed=true] .row-name")].map((e) => e.textContent);
    expect(pressed).toEqual(["🔒개발팀"]);
    expect(document.querySelector(".forward-failures")?.textContent).toBe("개발팀 · 권한이 없습니다");
    expect(document.querySelectorAll(".row-done")).toHaveLength(2);
  });

  it("an edit while open blocks sending until reopened", async () => {
    sessionStore.setState({ messages: { [Ids.general]: [message] } });
    await dom.render(<ForwardDialog modal={{ message }} onClose={() => undefined} />);
    await pick("#공지사항");
    expect(byText(document.body, "button", "1곳에 전달")?.hasAttribute("disabled")).toBe(false);
    await act(async () => applyEvent({ t: "message_update", d: { ...message, content: "고침", edited_at: "2026-12-31T00:00:00Z" } }));
    expect(document.body.textContent).toContain("원본이 변경되거나 삭제되었습니다.");
    expect(byText(document.body, "button", "1곳에 전달")?.hasAttribute("disabled")).toBe(true);
    await type(document.querySelector(".forward-dialog input[type=search]"), "없는이름");
    expect(document.querySelectorAll(".forward-targets li")).toHaveLength(0);
  });
});
