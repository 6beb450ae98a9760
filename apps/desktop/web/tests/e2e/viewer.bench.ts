// Hand-run: npx vitest bench --run --project browser tests/e2e/viewer.bench.ts
// Time to the first page of a 20 MiB spreadsheet and of a 200-page PDF, and the page's heap
// after ten open/close cycles (it must not grow).
import { writeFile, mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, bench, describe } from "vitest";
import * as XLSX from "xlsx";
import type { Page } from "playwright-core";
import { launchBrowser, newPage, outputDir, type BrowserSession } from "../support/browser";
import { buildHarness, serveHarness } from "../harness/build";

const CYCLES = Number(process.env.CYCLES ?? 10);
const dataDir = join(outputDir, "viewer-bench");
let server: Awaited<ReturnType<typeof serveHarness>>;
let origin = "";
let session: BrowserSession;

/** A plain PDF of `pages` pages with one line of text each. */
function pdf(pages: number): Buffer {
  const objects: string[] = ["<< /Type /Catalog /Pages 2 0 R >>", ""];
  const kids: string[] = [];
  for (let i = 0; i < pages; i++) {
    const page = objects.length + 1;
    const text = `BT /F1 24 Tf 72 720 Td (Page ${i + 1}) Tj ET`;
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents ${page + 1} 0 R >>`);
    objects.push(`<< /Length ${text.length} >>\nstream\n${text}\nendstream`);
    kids.push(`${page} 0 R`);
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${pages} >>`;
  let out = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((o, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

/** A workbook near 20 MiB: varied texts so it does not compress away. */
function bigSheet(): Buffer {
  const rows: (string | number)[][] = [];
  let seed = 1;
  const rnd = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31);
  for (let r = 0; r < 94_000; r++) rows.push([`항목-${rnd().toString(36)}`, rnd(), `${rnd().toString(36)}${rnd().toString(36)}`, rnd() % 1000, `서울-${r}`]);
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), "대량");
  return XLSX.write(book, { type: "buffer", bookType: "xlsx" }) as Buffer;
}

beforeAll(async () => {
  const root = await buildHarness();
  await mkdir(dataDir, { recursive: true });
  await writeFile(join(dataDir, "big.xlsx"), bigSheet());
  await writeFile(join(dataDir, "pages.pdf"), pdf(200));
  server = await serveHarness(root, dataDir);
  origin = server.origin;
  session = await launchBrowser();
}, 300_000);

afterAll(async () => {
  await session?.close();
  await server?.close();
});

async function firstPage(file: string, ready: string): Promise<void> {
  const page = await newPage(session);
  await page.goto(`${origin}/?file=${file}`);
  await page.waitForSelector(ready, { timeout: 120_000 });
  await page.context().close();
}

async function heap(page: Page): Promise<number> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = (await cdp.send("Runtime.getHeapUsage")) as { usedSize: number };
  return usedSize;
}

describe("viewer", () => {
  bench("first page of a 20 MiB spreadsheet", () => firstPage("big.xlsx", ".document-zoom"), { iterations: 3, time: 0 });
  bench("first page of a 200-page PDF", () => firstPage("pages.pdf", 'canvas[aria-label="1페이지"]:not([hidden])'), { iterations: 5, time: 0 });
  bench(
    "ten open/close cycles of a 200-page PDF (heap printed)",
    async () => {
      const page = await newPage(session);
      await page.goto(`${origin}/?file=pages.pdf`);
      const sizes: number[] = [];
      for (let i = 0; i < CYCLES; i++) {
        await page.waitForSelector('canvas[aria-label="1페이지"]:not([hidden])');
        await page.click(".modal-close");
        sizes.push(await heap(page));
        await page.click("#reopen");
      }
      console.log("heap after each close (MiB):", sizes.map((s) => (s / 2 ** 20).toFixed(1)).join(" "));
      await page.context().close();
    },
    { iterations: 1, time: 0 },
  );
});
