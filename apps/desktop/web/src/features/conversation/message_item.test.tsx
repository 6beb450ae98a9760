import { act } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { sessionStore, type Channel, type Message } from "../../state";
import { MessageItem } from "./message_item";
import { withDomRoot } from "../../../tests/support/dom_root";

const native = withFakeNative();
const dom = withDomRoot();
const channel: Channel = { id: "0190aaaa-0000-7000-8000-000000000001", kind: "text", name: "일반", my_permissions: 2048 | 16384 | 32768, membership: {} };
const base: Message = { id: "0190aaaa-0000-7000-8000-0000000000a1", channel_id: channel.id, author: { user_id: "me", name: "나" }, content: "안녕", created_at: "2026-12-31T00:00:00Z" };

beforeEach(() => {
  sessionStore.setState({ me: { user: { id: "me", username: "me", display_name: "나" }, permissions: 0 }, channels: { [channel.id]: channel }, quickReactions: ["✅", "👍"] });
});
const render = (m: Message, ephemeral = false) => dom.render(<MessageItem message={m} channel={channel} compact={false} context="channel" ephemeral={ephemeral} />);
const button = (text: string) => Array.from(document.querySelectorAll("button")).find((b) => b.textContent === text || b.title === text || b.getAttribute("aria-label") === text) as HTMLButtonElement;
const click = async (el: HTMLElement) => {
  await act(async () => el.click());
  await settle();
};
const apiCalls = () => native.fake.callsOf("api_call").map((c) => `${String(c.args.method)} ${String(c.args.path)}`);

describe("MessageItem actions", () => {
  it("a quick reaction puts the encoded emoji; the menu has no edit for forwarded messages", async () => {
    await render({ ...base, forwarded_from: { author_name: "김", created_at: "2026-12-30T00:00:00Z" } });
    await click(button("👍"));
    expect(apiCalls()).toEqual([`PUT /channels/${channel.id}/messages/${base.id}/reactions/%F0%9F%91%8D`]);
    await click(button("메시지 메뉴"));
    const labels = Array.from(document.querySelectorAll(".menu [role=menuitem]")).map((b) => b.textContent);
    expect(labels).not.toContain("메시지 수정");
    expect(labels.at(-1)).toBe("메시지 삭제");
  });

  it("edits with Enter through edit_message, and deletes after the inline question", async () => {
    await render(base);
    await click(button("메시지 메뉴"));
    await click(Array.from(document.querySelectorAll(".menu [role=menuitem]")).find((b) => b.textContent === "메시지 수정") as HTMLElement);
    const area = dom.box.querySelector("textarea") as HTMLTextAreaElement;
    await act(async () => {
      const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")?.set;
      set?.call(area, "고침");
      area.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => area.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await settle();
    expect(native.fake.callsOf("edit_message").map((c) => c.args)).toEqual([{ channelId: channel.id, messageId: base.id, content: "고침" }]);
    expect(dom.box.querySelector("textarea")).toBeNull();

    await click(button("메시지 메뉴"));
    await click(Array.from(document.querySelectorAll(".menu [role=menuitem]")).find((b) => b.textContent === "메시지 삭제") as HTMLElement);
    expect(dom.box.querySelector(".delete-confirm p")?.textContent).toBe("모두에게서 이 메시지를 삭제할까요?");
    await click(button("삭제"));
    expect(native.fake.callsOf("delete_message").map((c) => c.args)).toEqual([{ channelId: channel.id, messageId: base.id }]);
  });

  it("buttons: a press posts the interaction and adds its ephemeral answer; link buttons rebuild mail addresses", async () => {
    const reply: Message = { ...base, id: "0190aaaa-0000-7000-8000-0000000000b1", content: "처리했습니다" };
    native.fake.answer("api_call", (call) => ({ ok: call.args.path === "/interactions" ? { ephemeral: reply } : null }));
    const buttons = [
      { action_id: "go", label: "승인", style: "primary" },
      { action_id: "mail", label: "메일", url: "mailto:a@b.test?attach=/etc/passwd&subject=x" },
    ];
    await render({ ...base, author: { user_id: "bot", name: "봇", is_bot: true }, buttons });
    await click(button("승인"));
    expect(native.fake.callsOf("api_call").map((c) => c.args.body)).toEqual([{ message_id: base.id, action_id: "go" }]);
    expect(sessionStore.getState().ephemeral[channel.id]?.map((m) => m.id)).toEqual([reply.id]);
    await click(button("메일 ↗"));
    expect(native.fake.callsOf("plugin:opener|open_url").map((c) => c.args.url)).toEqual(["mailto:a@b.test?subject=x"]);
    await render({ ...base, buttons }, true);
    expect([button("승인").disabled, button("메일 ↗").disabled]).toEqual([true, false]);
  });

  it("shows the forwarded origin, the command line and embeds with markup, safe images only", async () => {
    sessionStore.setState({ members: { u1: { user: { id: "u1", username: "kim", display_name: "김하늘" }, role_ids: [], online: false } } });
    const embeds = [
      { title: "배포", url: "javascript:alert(1)", color: "#ff0000", description: "**완료**", fields: [{ name: "버전", value: "`1.2`", inline: true }], image_url: "data:image/png;base64,AA", footer: "CI" },
      { url: "qz-voice-note:abc", title: "음성" },
    ];
    await render({ ...base, command: { user_id: "u1", text: "/deploy" }, forwarded_from: { author_name: "이바다", created_at: "2026-12-30T00:00:00Z" }, embeds });
    expect(dom.box.querySelector(".command-line")?.textContent).toBe("김하늘님이 /deploy 명령을 사용했습니다");
    expect(dom.box.querySelector(".forwarded")?.textContent).toContain("이바다님의 메시지 전달");
    const embed = dom.box.querySelectorAll(".embed");
    expect(embed.length).toBe(1);
    expect([embed[0]?.querySelector("strong")?.textContent, embed[0]?.querySelector(".embed-field code")?.textContent]).toEqual(["완료", "1.2"]);
    expect([embed[0]?.querySelector("img"), embed[0]?.querySelector("a")?.getAttribute("href")]).toEqual([null, null]);
  });
});
