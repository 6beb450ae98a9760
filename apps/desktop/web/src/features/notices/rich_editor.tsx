// The notice body's rich editor: Markdown in and out, with the notice formatting tool bar.
// Loaded on first use, with its editor framework.
import { Editor } from "@tiptap/core";
import Image from "@tiptap/extension-image";
import { TableKit } from "@tiptap/extension-table";
import { TaskItem, TaskList } from "@tiptap/extension-list";
import { Markdown } from "@tiptap/markdown";
import StarterKit from "@tiptap/starter-kit";
import DOMPurify from "dompurify";
import { useEffect, useRef, useState } from "react";
import { kBodyMax } from "./limits";

export const kColors = [
  ["기본", ""], ["빨강", "d92d20"], ["파랑", "2563eb"], ["초록", "16835d"], ["보라", "9333ea"], ["주황", "c65d09"],
] as const;

// Colours travel in Markdown as links to "#color-rrggbb"; the editor shows them as coloured text.
function colorOf(href: string | null | undefined): string | null {
  const m = /^#color-([0-9a-f]{6})$/i.exec(href ?? "");
  return m ? `#${m[1]}` : null;
}

/** A spreadsheet paste (tab-separated rows) as a Markdown table. */
export function tsvToMarkdown(text: string): string | null {
  const rows = text.replace(/\r\n?/g, "\n").replace(/\n$/, "").split("\n").map((r) => r.split("\t"));
  if (rows.length < 1 || !rows.every((r) => r.length > 1) || !rows.every((r) => r.length === rows[0]?.length)) return null;
  const cell = (c: string) => c.replace(/\|/g, "\\|").trim();
  const [head, ...body] = rows;
  if (!head) return null;
  return [`| ${head.map(cell).join(" | ")} |`, `| ${head.map(() => "---").join(" | ")} |`, ...body.map((r) => `| ${r.map(cell).join(" | ")} |`)].join("\n");
}

const looksLikeMarkdown = (t: string) => /(^|\n)(#{1,3} |[-*] |\d+\. |> |\|.*\|)/.test(t);

// Body images name their attachment ("notice:{id}"); the page shows them by a local address.
let resolveImage: (id: string) => string | null = () => null;
const NoticeImage = Image.extend({
  parseHTML() {
    return [{ tag: "img[src]", getAttrs: (el) => ({ src: (el as HTMLElement).getAttribute("data-src") ?? (el as HTMLElement).getAttribute("src") }) }];
  },
  renderHTML({ HTMLAttributes }) {
    const src = String(HTMLAttributes.src ?? "");
    const id = src.startsWith("notice:") ? src.slice(7) : null;
    const title = String(HTMLAttributes.title ?? "");
    return ["img", { ...HTMLAttributes, src: id ? (resolveImage(id) ?? "") : "", "data-src": src, alt: HTMLAttributes.alt ?? "이미지", style: /^\d+%$/.test(title) ? `width:${title}` : null }];
  },
});

export interface RichEditorProps {
  markdown: string;
  onChange: (markdown: string) => void;
  editable: boolean;
  onPasteImages: (files: File[]) => void;
  imageUrl: (id: string) => string | null;
}

export default function RichEditor({ markdown, onChange, editable, onPasteImages, imageUrl }: RichEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const [editor, setEditor] = useState<Editor | null>(null);
  const [, redraw] = useState(0);
  const [table, setTable] = useState<{ rows: number; cols: number } | null>(null);
  const latest = useRef({ onChange, onPasteImages, imageUrl });
  useEffect(() => {
    latest.current = { onChange, onPasteImages, imageUrl };
    resolveImage = (id) => latest.current.imageUrl(id);
  });

  useEffect(() => {
    if (!host.current) return;
    const ed = new Editor({
      element: host.current,
      extensions: [
        StarterKit.configure({ link: { openOnClick: false, autolink: false, protocols: ["http", "https", "mailto", "tel"], isAllowedUri: (url, ctx) => url.startsWith("#color-") || ctx.defaultValidate(url) } }),
        TaskList,
        TaskItem.configure({ nested: true }),
        TableKit.configure({ table: { resizable: false } }),
        Markdown,
        NoticeImage,
      ],
      content: markdown,
      contentType: "markdown",
      editable,
      editorProps: {
        transformPastedHTML: (html) => DOMPurify.sanitize(html, { FORBID_TAGS: ["style", "script", "iframe", "form", "input"], FORBID_ATTR: ["style"] }),
        handlePaste: (view, event) => {
          const files = [...(event.clipboardData?.files ?? [])].filter((f) => f.type.startsWith("image/"));
          if (files.length) {
            latest.current.onPasteImages(files);
            return true;
          }
          const text = event.clipboardData?.getData("text/plain") ?? "";
          const { $from } = view.state.selection;
          if ($from.parent.type.name === "codeBlock") {
            view.dispatch(view.state.tr.insertText(text));
            return true;
          }
          if (text && [...text].length <= kBodyMax) {
            const md = tsvToMarkdown(text) ?? (looksLikeMarkdown(text) ? text : null);
            if (md) {
              ed.commands.insertContent(md, { contentType: "markdown" });
              return true;
            }
          }
          if (!event.clipboardData?.getData("text/html")) {
            view.dispatch(view.state.tr.insertText(text));
            return true;
          }
          return false;
        },
      },
      onUpdate: ({ editor: e }) => latest.current.onChange(e.getMarkdown()),
      onSelectionUpdate: () => redraw((n) => n + 1),
    });
    setEditor(ed);
    return () => ed.destroy();
    // The editor is made once; later Markdown arrives through the effect below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (editor && editor.getMarkdown() !== markdown) editor.commands.setContent(markdown, { contentType: "markdown", emitUpdate: false });
  }, [editor, markdown]);
  useEffect(() => editor?.setEditable(editable), [editor, editable]);

  // "notice:" images and colour links are drawn from the DOM the editor made.
  useEffect(() => {
    const root = host.current;
    if (!root) return;
    const paint = () => {
      root.querySelectorAll<HTMLAnchorElement>("a[href^='#color-']").forEach((a) => {
        a.style.color = colorOf(a.getAttribute("href")) ?? "";
        a.style.textDecoration = "none";
      });
    };
    paint();
    const observer = new MutationObserver(paint);
    observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ["href"] });
    return () => observer.disconnect();
  }, [editor]);

  const c = () => editor?.chain().focus();
  const inTable = editor?.isActive("table") ?? false;
  const onImage = editor?.isActive("image") ?? false;
  return (
    <div className="notice-rich">
      <div className="notice-toolbar" role="toolbar" aria-label="공지 서식">
        <select
          aria-label="문단 모양"
          value={[1, 2, 3].find((l) => editor?.isActive("heading", { level: l })) ?? 0}
          onChange={(e) => {
            const level = Number(e.target.value) as 0 | 1 | 2 | 3;
            if (level === 0) c()?.setParagraph().run();
            else c()?.setHeading({ level }).run();
          }}
        >
          <option value={0}>본문</option>
          <option value={1}>제목 1</option>
          <option value={2}>제목 2</option>
          <option value={3}>제목 3</option>
        </select>
        <button type="button" onClick={() => c()?.toggleBold().run()} aria-pressed={editor?.isActive("bold")}>굵게</button>
        <button type="button" onClick={() => c()?.toggleItalic().run()} aria-pressed={editor?.isActive("italic")}>기울임</button>
        <button type="button" onClick={() => c()?.toggleStrike().run()} aria-pressed={editor?.isActive("strike")}>취소선</button>
        <select
          aria-label="글자색"
          value=""
          onChange={(e) => {
            const v = e.target.value;
            if (v === "none") c()?.unsetLink().run();
            else c()?.setLink({ href: `#color-${v}` }).run();
          }}
        >
          <option value="">글자색</option>
          {kColors.map(([label, hex]) => <option key={label} value={hex || "none"}>{label}</option>)}
        </select>
        <button type="button" onClick={() => c()?.toggleBulletList().run()}>글머리 기호</button>
        <button type="button" onClick={() => c()?.toggleTaskList().run()}>체크리스트</button>
        <button type="button" onClick={() => c()?.toggleBlockquote().run()}>인용</button>
        <button type="button" onClick={() => c()?.toggleCodeBlock().run()}>코드 블록</button>
        <button type="button" onClick={() => setTable({ rows: 3, cols: 3 })}>표 삽입</button>
        {inTable && (
          <>
            <button type="button" onClick={() => c()?.addRowAfter().run()}>행 추가</button>
            <button type="button" onClick={() => c()?.deleteRow().run()}>행 삭제</button>
            <button type="button" onClick={() => c()?.addColumnAfter().run()}>열 추가</button>
            <button type="button" onClick={() => c()?.deleteColumn().run()}>열 삭제</button>
            <button type="button" onClick={() => c()?.mergeCells().run()}>셀 병합</button>
            <button type="button" onClick={() => c()?.splitCell().run()}>셀 분할</button>
            <button type="button" onClick={() => c()?.deleteTable().run()}>표 삭제</button>
          </>
        )}
        {onImage && (
          <select aria-label="이미지 너비" value="" onChange={(e) => c()?.updateAttributes("image", { title: `${e.target.value}%` }).run()}>
            <option value="">이미지 너비</option>
            {[25, 50, 75, 100].map((w) => <option key={w} value={w}>{w}%</option>)}
          </select>
        )}
      </div>
      {table && (
        <div className="notice-table-dialog">
          <label>행<input type="number" min={1} max={100} value={table.rows} onChange={(e) => setTable({ ...table, rows: Math.min(100, Math.max(1, Number(e.target.value) || 1)) })} /></label>
          <label>열<input type="number" min={1} max={20} value={table.cols} onChange={(e) => setTable({ ...table, cols: Math.min(20, Math.max(1, Number(e.target.value) || 1)) })} /></label>
          <button type="button" onClick={() => { c()?.insertTable({ rows: table.rows, cols: table.cols, withHeaderRow: true }).run(); setTable(null); }}>표 만들기</button>
          <button type="button" onClick={() => setTable(null)}>취소</button>
        </div>
      )}
      <div ref={host} className="notice-rich-body" />
    </div>
  );
}
