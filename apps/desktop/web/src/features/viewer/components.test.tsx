import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const previewDocument = vi.fn<(id: string, library?: boolean) => Promise<ArrayBuffer>>();
vi.mock("../../bridge", () => ({ CommandBridge: { previewDocument: (id: string, library?: boolean) => previewDocument(id, library) }, openUrl: vi.fn() }));

const { DocumentPreviewButton, AttachmentPreview, AlbumNavigation } = await import("./index");
const { PREVIEW_MAX_BYTES } = await import("./kinds");

let root: Root;
let container: HTMLElement;
beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  document.body.replaceChildren();
  previewDocument.mockReset();
});
const render = async (node: React.ReactNode) => {
  await act(async () => root.render(node));
};
const flush = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const file = (filename: string, size = 10, content_type: string | null = null) => ({ id: "att-1", filename, size, content_type });

describe("DocumentPreviewButton", () => {
  it("only for office and PDF names", async () => {
    await render(<DocumentPreviewButton file={file("scan", 10, "application/pdf")} />);
    expect(container.querySelector("button")).toBeNull();
    await render(<DocumentPreviewButton file={file("a.PDF")} />);
    expect(container.querySelector("button.doc-button")?.textContent).toBe("미리보기");
  });

  it("disabled above 20 MiB, titled otherwise", async () => {
    await render(<DocumentPreviewButton file={file("a.docx", PREVIEW_MAX_BYTES + 1)} />);
    const big = container.querySelector("button");
    expect(big?.disabled).toBe(true);
    expect(big?.title).toBe("미리보기는 20MB까지 지원합니다.");
    await render(<DocumentPreviewButton file={file("a.docx", PREVIEW_MAX_BYTES)} />);
    expect(container.querySelector("button")?.title).toBe("문서 미리보기");
  });

  it("a click stays off the row and loads through previewDocument with the library flag", async () => {
    previewDocument.mockReturnValue(new Promise(() => undefined));
    const row = vi.fn();
    await render(
      <div onClick={row}>
        <DocumentPreviewButton file={file("a.pdf")} library />
      </div>,
    );
    await act(async () => container.querySelector("button")?.click());
    await flush();
    expect(row).not.toHaveBeenCalled();
    expect(document.querySelector(".modal.document-preview h2")?.textContent).toBe("a.pdf");
    expect(previewDocument).toHaveBeenCalledWith("att-1", true);
    await act(async () => (document.querySelector(".modal.document-preview h2") as HTMLElement).click());
    expect(row).not.toHaveBeenCalled();
  });
});

describe("AttachmentPreview", () => {
  it("text: EUC-KR decoded, and a failure offers a retry that loads again", async () => {
    const load = vi.fn<() => Promise<ArrayBuffer>>().mockRejectedValueOnce(new Error("미리보기하기에는 너무 큰 파일입니다"));
    load.mockResolvedValueOnce(new Uint8Array([0xc7, 0xd1, 0xb1, 0xdb]).buffer);
    await render(<AttachmentPreview file={file("memo.txt")} load={load} close={() => undefined} />);
    await flush();
    expect(document.querySelector('[role="alert"] p')?.textContent).toBe("미리보기를 열지 못했습니다. 미리보기하기에는 너무 큰 파일입니다");
    await act(async () => (document.querySelector('[role="alert"] button') as HTMLButtonElement).click());
    await flush();
    expect(document.querySelector("pre.preview-text")?.textContent).toBe("한글");
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("Escape is taken by the preview unless a dialog or the AI file modal is open", async () => {
    const close = vi.fn();
    await render(<AttachmentPreview file={file("a.png", 10, "image/png")} imageSrc="qzfile://localhost/att-1" load={vi.fn()} close={close} />);
    const other = vi.fn();
    window.addEventListener("keydown", other);
    const others: [string, string][] = [["dialog", ""], ["div", "ai-file-modal"]];
    for (const [tag, cls] of others) {
      const open = document.createElement(tag);
      if (tag === "dialog") open.setAttribute("open", "");
      open.className = cls;
      document.body.append(open);
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
      open.remove();
    }
    expect(other).toHaveBeenCalledTimes(2); // passed on to the others
    close.mockClear();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    expect(close).toHaveBeenCalledTimes(1);
    expect(other).toHaveBeenCalledTimes(2); // taken: it went no further
    window.removeEventListener("keydown", other);
    expect(document.querySelector("img.preview-image")?.getAttribute("src")).toBe("qzfile://localhost/att-1");
  });
});

describe("AlbumNavigation", () => {
  const key = (k: string) => window.dispatchEvent(new KeyboardEvent("keydown", { key: k, cancelable: true }));
  const touch = (type: string, target: Element, x: number, y: number) => {
    const t = { clientX: x, clientY: y, target } as unknown as Touch;
    const e = new Event(type, { bubbles: true }) as TouchEvent;
    Object.defineProperty(e, "touches", { value: type === "touchend" ? [] : [t] });
    Object.defineProperty(e, "changedTouches", { value: [t] });
    target.dispatchEvent(e);
  };

  it("arrow keys and swipes move by one inside the album", async () => {
    const move = vi.fn();
    await render(
      <div className="document-stage">
        <span id="inside" />
        <div data-zoomed="">
          <span id="zoomed" />
        </div>
        <AlbumNavigation album={{ index: 0, count: 3, close: () => undefined, move }} />
      </div>,
    );
    expect(container.querySelector(".album-navigation span")?.textContent).toBe("1 / 3");
    expect((container.querySelector(".album-navigation button") as HTMLButtonElement).disabled).toBe(true);
    key("ArrowLeft");
    key("ArrowRight");
    expect(move.mock.calls).toEqual([[1]]);
    const inside = container.querySelector("#inside") as Element;
    touch("touchstart", inside, 200, 100);
    touch("touchend", inside, 140, 110);
    touch("touchstart", inside, 200, 100);
    touch("touchend", inside, 150, 100);
    const zoomed = container.querySelector("#zoomed") as Element;
    touch("touchstart", zoomed, 200, 100);
    touch("touchend", zoomed, 100, 100);
    expect(move.mock.calls).toEqual([[1], [1], [1]]);
    const modal = document.createElement("div");
    modal.className = "ai-file-modal";
    document.body.append(modal);
    key("ArrowRight");
    expect(move).toHaveBeenCalledTimes(3);
  });
});
