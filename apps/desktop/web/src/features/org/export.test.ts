import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Member, OrgUnit } from "../../state";
import { buildFile, buildTable, buildVcards, csvCell, defaultOptions, foldLine, selectRows, splitParts, type ContactRow, type ExportOptions } from "./export";

const fixtureDir = join(__dirname, "../../../tests/data");

const person = (id: string, name: string, profile: Record<string, unknown>, over: Partial<Member> = {}): Member => ({ user: { id, username: id, display_name: name }, role_ids: [], online: false, profile, ...over });
const units: OrgUnit[] = [
  { id: "hq", name: "본사", position: 0 },
  { id: "dev", name: "개발팀", parent_id: "hq", position: 0 },
];
const members = [
  person("a", "김가나", { org_unit_id: "dev", title: "=HYPERLINK(\"x\")", email: "a@tamsel.kr", phone: "+82 2-123-4567", mobile: "010-1111-2222" }),
  person("b", "이다라", { org_unit_id: "hq", title: "대표", phone: "02-555-0000" }),
  person("c", "박마바", { org_unit_id: "deleted", department: "옛 영업부", title: "과장\n(겸)", email: "c@tamsel.kr", mobile: "+82 10-3333-4444" }),
  person("d", "봇", {}, { user: { id: "d", username: "d", display_name: "봇", is_bot: true } }),
];
const opts = (over: Partial<ExportOptions> = {}): ExportOptions => ({ ...defaultOptions(), ...over });

describe("selecting rows", () => {
  it("takes active members by scope and sorts by department, then name", () => {
    const all = selectRows(members, units, "all", null, true);
    expect(all.map((r) => [r.name, r.department])).toEqual([
      ["이다라", "본사"],
      ["김가나", "본사 / 개발팀"],
      ["박마바", "옛 영업부"],
    ]);
    expect(selectRows(members, units, "hq", null, false).map((r) => r.name)).toEqual(["이다라"]);
    expect(selectRows(members, units, "hq", null, true).length).toBe(2);
    expect(selectRows(members, units, "unassigned", null, true).map((r) => r.name)).toEqual(["박마바"]);
    expect(selectRows(members, units, "search", ["a", "d"], true).map((r) => r.name)).toEqual(["김가나"]);
  });

  it("splits 6,001 Google rows into 3,000, 3,000 and 1; other formats stay whole", () => {
    const rows = Array.from({ length: 6001 }, (_, i): ContactRow => ({ name: `n${i}`, department: "", title: "", email: "", phone: "", mobile: "" }));
    expect(splitParts(rows, "google").map((p) => p.length)).toEqual([3000, 3000, 1]);
    expect(splitParts(rows, "csv").length).toBe(1);
  });
});

describe("CSV", () => {
  it.each([
    ["=1+1", false, `"'=1+1"`],
    ["  ＠cmd", false, `"'  ＠cmd"`],
    ["\uFEFF-3", false, `"'\uFEFF-3"`],
    ["+82 10-1234 (5678)", true, `"+82 10-1234 (5678)"`],
    ["+82 10-1234 (5678)", false, `"'+82 10-1234 (5678)"`],
    ["+82=1", true, `"'+82=1"`],
    ['a\r\n\tb "q"', false, `"a b ""q"""`],
  ])("%j (phone column %s) is written %s", (value, phone, cell) => {
    expect(csvCell(value, phone)).toBe(cell);
  });

  it("matches the stored plain CSV byte for byte", async () => {
    const rows = selectRows(members, units, "all", null, true);
    const file = await buildFile(rows, opts({ format: "csv", mobile: true }));
    expect(file.format).toBe("csv");
    expect(Buffer.from(file.content, "utf8").equals(readFileSync(join(fixtureDir, "org_contacts.csv")))).toBe(true);
  });

  it("puts the mobile number in the first Google pair when phones are off", () => {
    const rows = selectRows(members, units, "all", null, true);
    const t = buildTable(rows, opts({ format: "google", phone: false, mobile: true, googleLabel: "  사내  " }));
    expect(t.header.slice(7)).toEqual(["Phone 1 - Label", "Phone 1 - Value"]);
    expect(t.rows[1]).toEqual(["김가나", "탐셀", "본사 / 개발팀", '=HYPERLINK("x")', "Work", "a@tamsel.kr", "사내", "Mobile", "010-1111-2222"]);
    expect(t.rows[0]?.length).toBe(9);
  });

  it("names Outlook columns by language and keeps the chosen encoding only for classic and legacy", async () => {
    const rows = selectRows(members, units, "all", null, true);
    expect(buildTable(rows, opts({ format: "classic", language: "en" })).header).toEqual(["First Name", "Company", "Department", "Job Title", "E-mail Address", "Business Phone"]);
    expect((await buildFile(rows, opts({ format: "legacy", encoding: "cp949" }))).format).toBe("cp949");
    expect((await buildFile(rows, opts({ format: "outlook", encoding: "cp949" }))).format).toBe("csv");
  });

  it("refuses an empty list and an unsplit Google list", async () => {
    await expect(buildFile([], opts())).rejects.toThrow("내보낼 구성원이 없습니다.");
    const many = Array.from({ length: 3001 }, (): ContactRow => ({ name: "n", department: "", title: "", email: "", phone: "", mobile: "" }));
    await expect(buildFile(many, opts({ format: "google" }))).rejects.toThrow("Google 연락처는 3,000명씩 나눠 저장하세요.");
  });
});

describe("vCard", () => {
  it("folds at 75 bytes without splitting a character", () => {
    const folded = foldLine(`ORG:탐셀;${"가".repeat(60)}`);
    const lines = folded.split("\r\n").slice(0, -1);
    expect(lines.length).toBeGreaterThan(2);
    for (const line of lines) expect(Buffer.byteLength(line, "utf8")).toBeLessThanOrEqual(75);
    expect(lines.slice(1).every((l) => l.startsWith(" "))).toBe(true);
    expect(lines.map((l, i) => (i === 0 ? l : l.slice(1))).join("")).toBe(`ORG:탐셀;${"가".repeat(60)}`);
  });

  it("escapes values and leaves out empty lines", () => {
    const text = buildVcards([{ name: "김;가,나", department: "", title: "", email: "", phone: "1", mobile: "2" }], opts({ company: "" }));
    expect(text).toBe("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;김\\;가\\,나;;;\r\nFN:김\\;가\\,나\r\nTEL;TYPE=WORK,VOICE:1\r\nEND:VCARD\r\n");
  });
});

// The files as address books and spreadsheets read them, through Debian's Python packages.
function python(script: string, file: string): string {
  return execFileSync("/usr/bin/python3", ["-c", script, file], { encoding: "utf8" });
}

describe("files read back", () => {
  const dir = mkdtempSync(join(tmpdir(), "org-export-"));
  const rows = selectRows(members, units, "all", null, true);

  it("a vCard file parses with the fields and folded department", async () => {
    const long = [...rows, { name: "최긴이름", department: `본사 / ${"아주긴부서이름".repeat(8)}`, title: "", email: "", phone: "", mobile: "" }];
    const file = await buildFile(long, opts({ format: "apple", mobile: true }));
    const path = join(dir, "c.vcf");
    writeFileSync(path, file.content, "utf8");
    const out = python(
      "import sys,vobject,json\ncards=list(vobject.readComponents(open(sys.argv[1],encoding='utf-8').read()))\n" +
        "print(json.dumps([[c.fn.value, c.org.value, [t.value for t in c.contents.get('tel',[])]] for c in cards], ensure_ascii=False))",
      path,
    );
    const cards = JSON.parse(out) as [string, string[], string[]][];
    expect(cards.length).toBe(4);
    expect(cards[1]).toEqual(["김가나", ["탐셀", "본사 / 개발팀"], ["+82 2-123-4567", "010-1111-2222"]]);
    expect(cards[3]?.[1]).toEqual(["탐셀", `본사 / ${"아주긴부서이름".repeat(8)}`]);
  });

  it("a workbook has the sheet, widths, filter, header height and text cells", async () => {
    const file = await buildFile(rows, opts({ format: "excel", mobile: true }));
    const path = join(dir, "c.xlsx");
    writeFileSync(path, Buffer.from(file.content, "base64"));
    const out = python(
      "import sys,openpyxl,json\nwb=openpyxl.load_workbook(sys.argv[1])\nws=wb.active\n" +
        "print(json.dumps({'sheets':wb.sheetnames,'filter':ws.auto_filter.ref,'height':ws.row_dimensions[1].height," +
        "'widths':[ws.column_dimensions[c].width for c in 'ABCDEFG'],'types':sorted({c.data_type for r in ws.iter_rows() for c in r})," +
        "'rows':[[c.value for c in r] for r in ws.iter_rows()]}, ensure_ascii=False))",
      path,
    );
    const book = JSON.parse(out) as { sheets: string[]; filter: string; height: number; widths: number[]; types: string[]; rows: (string | null)[][] };
    expect(book.sheets).toEqual(["조직도 연락처"]);
    expect(book.filter).toBe("A1:G4");
    expect(book.height).toBe(24);
    expect(book.widths).toEqual([18, 24, 44, 18, 36, 22, 22]);
    expect(book.types).toEqual(["s"]);
    expect(book.rows[0]).toEqual(["이름", "회사", "부서", "직책", "이메일", "전화번호", "휴대전화 번호"]);
    expect(book.rows[2]?.[3]).toBe('=HYPERLINK("x")');
    expect(book.rows[3]?.[6]).toBe("+82 10-3333-4444");
  });
});
