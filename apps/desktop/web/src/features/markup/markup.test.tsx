import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { kHostileMarkup } from "../../../tests/markup/hostile";
import { integrations } from "../../app/integrations";
import { initialState, sessionStore, type Member } from "../../state";
import { withDomRoot } from "../../../tests/support/dom_root";

const openUrl = vi.fn((_url: string) => Promise.resolve(null));
vi.mock("../../bridge", async (original) => ({ ...(await original<object>()), openUrl: (url: string) => openUrl(url) }));
const { MessageMarkup } = await import("./index");
const dom = withDomRoot();

const member = (id: string, username: string) => ({ user: { id, username, display_name: username }, role_ids: [], online: false }) as Member;

beforeEach(() => {
  sessionStore.setState(initialState(), true);
  sessionStore.setState({
    me: { user: { id: "u-me", username: "Minji", display_name: "민지" }, permissions: 0 },
    members: { "u-1": member("u-1", "kim.dev"), "u-me": member("u-me", "minji") },
    groups: { g: { id: "g", handle: "design", name: "디자인", member_ids: [] } },
  });
  openUrl.mockClear();
});
const render = (text: string, imageHook?: (src: string, alt: string) => React.ReactNode) =>
  dom.render(<MessageMarkup text={text} imageHook={imageHook} />);
const md = () => dom.box.querySelector(".md") as HTMLElement;

describe("MessageMarkup", () => {
  it.each([
    ["hi @kim.dev.", '<p>hi <span class="mention clickable">@kim.dev</span>.</p>'],
    ["@Minji @here @design @nobody", '<p><span class="mention me clickable">@Minji</span> <span class="mention me">@here</span> <span class="mention">@design</span> @nobody</p>'],
    ["mail a@kim.dev and `@kim.dev`", '<p>mail <a href="mailto:a@kim.dev" class="message-link">a@kim.dev</a><button type="button" class="link-copy" aria-label="이메일 주소 복사">⧉</button> and <code>@kim.dev</code></p>'],
    ["```\n@kim.dev\n```", "<pre><code>@kim.dev\n</code></pre>"],
    ["@김민지", "<p>@김민지</p>"],
    ["[빨강](#color-ff0000) [bad](#color-f00)", '<p><span class="md-color" style="color: #ff0000;">빨강</span> <a>bad</a></p>'],
    ["~~x~~ **b** - [x] t", "<p><del>x</del> <strong>b</strong> - [x] t</p>"],
  ])("%j", async (text, html) => {
    await render(text);
    expect(md().innerHTML.replace(/ style="color: rgb\(255, 0, 0\);"/, ' style="color: #ff0000;"')).toBe(html);
  });

  it.each([
    ["| [](#span-2x1)a | |\n| --- | --- |\n| b | c |", [["th", "a", 2, 1]], 3],
    ["| [](#span-1x2)a | b |\n| --- | --- |\n| | c |", [["td", "a", 1, 2]], 3],
    // Not merged: the covered cell holds text, or the area leaves the table.
    ["| [](#span-2x1)a | x |\n| --- | --- |", [["th", "a", 1, 1]], 2],
    ["| [](#span-1x3)a | b |\n| --- | --- |\n| | c |", [["th", "a", 1, 1]], 4],
  ])("merged cells %#", async (text, spans, cells) => {
    await render(text);
    for (const [tag, body, cols, rows] of spans as [string, string, number, number][]) {
      const cell = Array.from(md().querySelectorAll(tag)).find((c) => c.textContent === body) as HTMLTableCellElement;
      expect([cell.colSpan, cell.rowSpan]).toEqual([cols, rows]);
    }
    expect(md().querySelectorAll("td, th").length).toBe(cells);
    if (text.includes("1x2")) expect(md().querySelector("thead")).toBeNull();
  });

  it("a line-break tag breaks only inside a table cell", async () => {
    await render("| a<br>b |\n| --- |\n\nx<br>y");
    expect(md().querySelector("th")?.innerHTML.replace("\n", "")).toBe("a<br>b");
    expect(md().querySelector("p")?.textContent).toBe("x<br>y");
  });

  it("images: lazy and without referrer, alt text for other schemes, the hook for notice images", async () => {
    await render("![고양이](https://x.test/c.png) ![d](data:image/png;base64,AA) ![n](notice:abc)");
    const img = md().querySelector("img") as HTMLImageElement;
    expect([img.className, img.getAttribute("loading"), img.getAttribute("referrerpolicy"), md().querySelectorAll("img").length]).toEqual(["md-img", "lazy", "no-referrer", 1]);
    expect(md().textContent).toContain("d n");
    const hook = vi.fn((src: string, alt: string) => <b>{`${alt}:${src}`}</b>);
    await render("![w](https://x.test/c.png) ![n](notice:abc)", hook);
    expect(md().innerHTML).toBe("<p>w <b>n:notice:abc</b></p>");
  });

  it("links: one opener call with a rebuilt mail address, inert for other targets", async () => {
    await render("[웹](https://a.test/x) [메일](mailto:a%40b.test?subject=hi&attach=/etc/passwd) [js](javascript:alert(1)) [f](#top)");
    const links = Array.from(md().querySelectorAll("a"));
    for (const a of links) a.click();
    expect(openUrl.mock.calls).toEqual([["https://a.test/x"], ["mailto:a@b.test?subject=hi"]]);
    expect(Array.from(md().querySelectorAll("button.link-copy")).map((b) => b.getAttribute("aria-label"))).toEqual(["링크 주소 복사", "이메일 주소 복사"]);
    expect(links.map((a) => a.className)).toEqual(["message-link", "message-link", "", ""]);
  });

  it("a voice-note link goes to the voice notes' registered opener, never to the system opener", async () => {
    const opened: string[] = [];
    const before = integrations.openVoiceNote;
    integrations.openVoiceNote = (href) => (opened.push(href), href === "qz-voice-note:good");
    try {
      await render("[회의록](qz-voice-note:good) [x](qz-voice-note:../../admin)");
      for (const a of Array.from(md().querySelectorAll("a"))) a.click();
    } finally {
      integrations.openVoiceNote = before;
    }
    expect(opened).toEqual(["qz-voice-note:good", "qz-voice-note:../../admin"]);
    expect(openUrl).not.toHaveBeenCalled();
  });

  // Texts without marks skip the parser (a hook always takes the parser): both must agree.
  it.each([
    "안녕하세요 @kim @Minji @here @nobody 오늘 회의",
    "@design",
    "a  b  @here",
    "hi a@kim",
    "x@here",
    " 앞에 빈칸",
    "1) 목록",
    "www.a.test 와 https://a.test",
    "a\nb",
    "&amp; 그리고 <b>굵게</b>",
    "    코드",
    "123번 메시지",
  ])("plain text %j is drawn as the parser draws it", async (text) => {
    await render(text, () => null);
    const parsed = md().innerHTML;
    await render(text);
    expect(md().innerHTML).toBe(parsed);
  });

  it("a mention chip opens the member's profile", async () => {
    await render("@kim.dev");
    act(() => (md().querySelector(".mention") as HTMLElement).click());
    expect(sessionStore.getState().panel).toMatchObject({ kind: "profile", userId: "u-1" });
  });
});

// Written markup must come out as text; no handler and no address outside http, https and mailto.
describe("hostile markup", () => {

  it.each(kHostileMarkup)("%s", async (text) => {
    await render(text);
    for (const el of Array.from(md().querySelectorAll("*"))) {
      expect(el.tagName).not.toMatch(/^(SCRIPT|IFRAME|SVG|STYLE|OBJECT|EMBED)$/);
      for (const attr of Array.from(el.attributes)) {
        expect(attr.name).not.toMatch(/^on/i);
        if (attr.name === "href" || attr.name === "src") expect(attr.value).toMatch(/^(https?:|mailto:)/i);
      }
    }
    for (const a of Array.from(md().querySelectorAll("a"))) a.click();
    expect(openUrl.mock.calls.every(([u]) => /^(https?:|mailto:)/.test(u))).toBe(true);
    if (text.startsWith("<script") || text.startsWith("<a ")) expect(md().textContent).toContain(text.slice(0, 8));
  });
});
