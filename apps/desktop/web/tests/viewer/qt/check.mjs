// Hand-run: the viewer harness (built by the browser tests into test-output/) in Qt WebEngine
// 6.4 under Xvfb, every fixture checked through the engine's remote debugging port.
//   g++ -std=c++17 -fPIC qt_page.cpp -o /tmp/qt_page $(pkg-config --cflags --libs Qt6WebEngineWidgets)
//   xvfb-run -a node tests/viewer/qt/check.mjs /tmp/qt_page
/* global process, console, fetch, setTimeout, URL */
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join } from "node:path";
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
const web = fileURLToPath(new URL("../../..", import.meta.url));
const require = createRequire(join(web, "package.json"));
const WebSocket = require("ws");
const page = process.argv[2];
const root = `${web}/test-output/viewer-harness`, fixtures = `${web}/tests/viewer/fixtures`;
const types = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
const server = createServer((req, res) => {
  const p = decodeURIComponent(new URL(req.url, "http://x").pathname);
  const f = p.startsWith("/fixtures/") ? join(fixtures, p.slice(10)) : join(root, p === "/" ? "index.html" : p);
  readFile(f).then((b) => res.writeHead(200, { "content-type": types[extname(f)] ?? "application/octet-stream" }).end(b), () => res.writeHead(404).end());
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const origin = `http://127.0.0.1:${server.address().port}`;
const cases = [
  ["word.docx", "", "shadow", "분기 보고서 초안"], ["word.doc", "", "shadow", "회의는"], ["word.rtf", "&dialog=1", "shadow", "분기"],
  ["word.odt", "&dialog=1", "shadow", "분기"], ["sheet.xlsx", "", "shadow", "서울"], ["sheet.xls", "", "shadow", "부산"],
  ["slides.pptx", "", "shadow", "신제품"], ["slides.ppt", "", "shadow", "두 번째"], ["hangul.hwp", "", "shadow", "결재"], ["hangul.hwpx", "", "shadow", "한글"],
  ["plain.pdf", "", "pdf", "1 / 1"], ["password.pdf", "", "body", "암호가 필요한 PDF입니다."], ["notes.md", "&type=text/markdown", "body", "회의 메모"],
  ["word.doc", "&legacy=1", "result", "분기 보고서 초안"], ["receipt.jpg", "&ocr=1", "result", "12000"],
];
const probe = {
  shadow: `(() => { const d = document.querySelector("iframe")?.contentDocument; return (d?.querySelector(".file-render-host")?.shadowRoot?.textContent ?? "") + " | " + (document.querySelector(".document-state")?.textContent ?? ""); })()`,
  pdf: `(document.querySelector('canvas[aria-label="1페이지"]:not([hidden])') ? "drawn " : "") + (document.querySelector(".notice-pdf-pages")?.textContent ?? "") + (document.querySelector(".document-state")?.textContent ?? "")`,
  body: `document.body.innerText`,
  result: `String(window.__result ?? "")`,
};
// CDP ports above the usual range, one per window; each window is closed before the next.
let port = 19400 + (process.pid % 1000) * 20;
for (const [file, extra, kind, want] of cases) {
  port++;
  const child = spawn(page, [`${origin}/?file=${file}${extra}`], { env: { ...process.env, QTWEBENGINE_DISABLE_SANDBOX: "1", QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` }, stdio: ["ignore", "ignore", "pipe"] });
  let errs = ""; child.stderr.on("data", (d) => (errs += d));
  let got = "", ok = false;
  const deadline = Date.now() + 40000;
  let ws = null, id = 0;
  while (Date.now() < deadline && !ok) {
    await new Promise((r) => setTimeout(r, 700));
    try {
      if (!ws) {
        const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
        const t = list.find((x) => x.type === "page");
        if (!t) continue;
        ws = new WebSocket(t.webSocketDebuggerUrl);
        await new Promise((r, j) => { ws.once("open", r); ws.once("error", j); });
      }
      const myId = ++id;
      ws.send(JSON.stringify({ id: myId, method: "Runtime.evaluate", params: { expression: probe[kind], returnByValue: true } }));
      got = await new Promise((r) => ws.on("message", function h(m) { const x = JSON.parse(m); if (x.id === myId) { ws.off("message", h); r(String(x.result?.result?.value ?? JSON.stringify(x.result))); } }));
      ok = got.includes(want);
    } catch { ws = null; }
  }
  console.log(ok ? "OK  " : "FAIL", file, extra, "→", got.replace(/\s+/g, " ").slice(0, 120));
  if (!ok) console.log(errs.split("\n").filter((l) => /js:|Uncaught|Error/i.test(l)).slice(0, 6).join("\n"));
  ws?.close();
  child.kill();
  await new Promise((r) => child.once("exit", r));
}
server.close();
