import { act, createElement, type ReactElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { settle, withFakeNative } from "../support/fake_bridge";
import { sessionStore, type Member } from "../../src/state";
import { ExportDialog } from "../../src/features/org/export_dialog";
import { RelaySettingsTab } from "../../src/features/admin/relay_settings";
import { ReportQueue } from "../../src/features/admin/reports";

const box = withFakeNative();
let root: Root | null = null;
let host: HTMLElement;

async function mount(el: ReactElement) {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root?.render(el));
  await act(() => settle());
}
afterEach(async () => {
  await act(async () => root?.unmount());
  host?.remove();
  root = null;
  vi.useRealTimers();
});

const byLabel = (text: string) => [...host.querySelectorAll("label")].find((l) => l.textContent?.startsWith(text))?.querySelector("input, select") as HTMLInputElement;
const button = (text: string) => [...document.querySelectorAll("button")].find((b) => b.textContent?.trim() === text) as HTMLButtonElement | undefined;
async function type(input: HTMLInputElement | HTMLSelectElement, value: string) {
  const proto = input instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(input, value);
  await act(async () => input.dispatchEvent(new Event(input instanceof HTMLSelectElement ? "change" : "input", { bubbles: true })));
}

describe("relay settings", () => {
  it("follows the server's answers until the user edits, then keeps the edit", async () => {
    vi.useFakeTimers();
    let server = { mode: "auto", max_file_mb: 0, max_concurrent: 20, max_total_mbps: 0, active: 0, transfers: 0, bytes: 0 };
    box.fake.answer("api_call", (call) => (call.args.method === "PUT" ? { ok: { ...server, ...(call.args.body as object) } } : { ok: server }));
    await mount(createElement(RelaySettingsTab));
    expect(byLabel("동시 전송 수").value).toBe("20");
    server = { ...server, max_concurrent: 30 };
    await act(async () => vi.advanceTimersByTime(5_000));
    await act(() => settle());
    expect(byLabel("동시 전송 수").value).toBe("30");
    expect(button("저장")?.disabled).toBe(true);

    await type(byLabel("동시 전송 수"), "700");
    expect(byLabel("동시 전송 수").value).toBe("500");
    await type(byLabel("파일 크기 한도"), "abc");
    expect(byLabel("파일 크기 한도").value).toBe("0");
    server = { ...server, max_concurrent: 40 };
    await act(async () => vi.advanceTimersByTime(5_000));
    await act(() => settle());
    expect(byLabel("동시 전송 수").value).toBe("500");
    await act(async () => button("저장")?.click());
    await act(() => settle());
    const put = box.fake.callsOf("api_call").find((c) => c.args.method === "PUT");
    expect(put?.args.body).toEqual({ mode: "auto", max_file_mb: 0, max_concurrent: 500, max_total_mbps: 0 });
    expect(host.textContent).toContain("저장했습니다.");
  });
});

describe("report queue", () => {
  const report = (i: number) => ({ id: `r${String(i).padStart(3, "0")}`, reason: "spam", reporter: "이지우", created_at: "2026-12-30T01:00:00Z", content: `내용 ${i}` });
  it.each([
    [30, true],
    [29, false],
  ])("a page of %d reports offers more: %s", async (n, more) => {
    box.fake.answer("api_call", { ok: Array.from({ length: n }, (_, i) => report(i)) });
    await mount(createElement(ReportQueue));
    expect(host.querySelectorAll(".report-card").length).toBe(n);
    expect(button("더 보기") !== undefined).toBe(more);
  });
});

describe("contact export dialog", () => {
  const people = (n: number): Record<string, Member> =>
    Object.fromEntries(Array.from({ length: n }, (_, i) => [`m${i}`, { user: { id: `m${i}`, username: `u${i}`, display_name: `사람${i}` }, role_ids: [], online: false, profile: { mobile: "010-1" } }]));

  it("a refused save keeps the options and shows the reason; a saved Google part moves on", async () => {
    sessionStore.setState({ members: people(3001), orgUnits: [] });
    box.fake.answer("save_org_export", { err: { code: "file", message: "CP949로 표현할 수 없는 문자가 있습니다. CSV 인코딩을 UTF-8로 바꿔 주세요." } });
    const onClose = vi.fn();
    await mount(createElement(ExportDialog, { modal: { kind: "orgExport" }, onClose }));
    await type(byLabel("파일 형식"), "google");
    expect(host.textContent).toContain("구성원 3001명 · 이 파일 3000명");
    await act(async () => button("⤓ 파일로 저장")?.click());
    await act(() => settle());
    expect(document.body.textContent).toContain("CP949로 표현할 수 없는 문자가 있습니다.");
    expect(byLabel("파일 형식").value).toBe("google");

    box.fake.answer("save_org_export", { ok: true });
    await act(async () => button("⤓ 파일로 저장")?.click());
    await act(() => settle());
    const args = box.fake.callsOf("save_org_export").at(-1)?.args;
    expect(args?.format).toBe("csv");
    expect(args?.part).toBe(1);
    expect(host.textContent).toContain("이 파일 1명");
    expect(onClose).not.toHaveBeenCalled();
  });
});
