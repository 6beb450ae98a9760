// The ways into the assistant panel: the top bar's "AI 비서" and a file's "AI에게 질문", both
// only while AI is available, and the panel they open.
import { describe, expect, it } from "vitest";
import { act } from "react";
import "../../src/features/install";
import { TopBar } from "../../src/app/top_bar";
import { slots } from "../../src/app/slots";
import { aiStore, consentChanged, kAiOff } from "../../src/features/ai";
import { getState, sessionStore } from "../../src/state";
import { byText, click, mount } from "../support/dom";
import { withFakeNative } from "../support/fake_bridge";
import { baseState, Ids, msg } from "../support/state_fixture";

withFakeNative();
const on = { ...kAiOff, enabled: true };
const report = { id: "a1", filename: "3분기 보고서.pdf", content_type: "application/pdf", size: 2048 };

describe("assistant entries", () => {
  it("the top bar's button shows only while AI is available and toggles the panel", async () => {
    sessionStore.setState({ ...baseState(), activeId: Ids.general });
    aiStore.setState({ status: kAiOff });
    const bar = await mount(TopBar, {});
    expect(byText(bar.host, "button", "AI 비서")).toBeUndefined();
    await act(async () => aiStore.setState({ status: on }));
    await click(byText(bar.host, "button", "AI 비서"));
    expect(getState().panel).toEqual({ kind: "ai" });
    await click(byText(bar.host, "button", "AI 비서"));
    expect(getState().panel).toBeNull();
    await act(async () => consentChanged(false));
    expect(byText(bar.host, "button", "AI 비서")).toBeUndefined();
    await bar.unmount();
    consentChanged(null);
  });

  it("a message's attachment card opens the file's chat in the panel", async () => {
    sessionStore.setState({ ...baseState(), activeId: Ids.general });
    aiStore.setState({ status: on });
    const card = await mount(slots.messageFiles, { message: msg(1, Ids.general, { attachments: [report] }) });
    await expect.poll(() => byText(card.host, "button", "AI에게 질문")).toBeDefined();
    await click(byText(card.host, "button", "AI에게 질문"));
    const panel = getState().panel;
    expect(panel).toEqual({ kind: "ai", tab: "file", attachmentId: "a1", filename: "3분기 보고서.pdf" });
    const Panel = slots.panels.ai!;
    const shown = await mount(Panel, { panel: panel as Record<string, unknown> });
    await expect.poll(() => shown.host.querySelector('.ai-chat[data-chat="file:a1"]')).not.toBeNull();
    expect(byText(shown.host, '[role="tab"][aria-selected="true"]', "3분기 보고서.pdf")).toBeDefined();
    expect(shown.host.textContent).toContain("선택한 파일을 바탕으로 답합니다.");
    await click(byText(shown.host, '[role="tab"]', "내 업무"));
    expect(shown.host.textContent).toContain("놓친 대화 따라잡기");
    await shown.unmount();
    await act(async () => aiStore.setState({ status: kAiOff }));
    expect(byText(card.host, "button", "AI에게 질문")).toBeUndefined();
    await card.unmount();
  });
});
