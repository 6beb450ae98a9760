#!/usr/bin/env node
// Organisation chart and contact export figures in Node: building the tree and searching the
// directory over 5,000 members in 300 units, and a 6,001-row export in the heavy formats.
// Run from anywhere after `npm ci` in apps/desktop/web: node bench/web/org.mjs
import { createRequire } from "node:module";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, "../../apps/desktop/web");
const require = createRequire(join(web, "package.json"));
const { runnerImport } = await import(require.resolve("vite"));
const load = async (file) => (await runnerImport(join(web, file), { configFile: false, logLevel: "silent" })).module;
const tree = await load("src/features/org/tree.ts");
const exp = await load("src/features/org/export.ts");
const xlsx = await load("src/features/org/xlsx.ts");

const units = Array.from({ length: 300 }, (_, i) => ({ id: `u${i}`, name: `조직${i}${["팀", "본부", "실"][i % 3]}`, parent_id: i < 10 ? null : `u${Math.floor(i / 10) - 1 + (i % 3)}`, position: i % 7, leader_id: `m${i * 16}` }));
const members = Array.from({ length: 5000 }, (_, i) => ({
  user: { id: `m${i}`, username: `user${i}`, display_name: `사람${(i * 7919) % 5000}` },
  role_ids: [],
  online: i % 3 === 0,
  profile: { org_unit_id: `u${i % 300}`, title: i % 50 === 0 ? "팀장" : "매니저", mobile: `010-${String(1000 + (i % 9000)).padStart(4, "0")}-${String(i).padStart(4, "0")}`, email: `user${i}@tamsel.kr` },
}));

function time(fn, rounds) {
  fn();
  let best = Infinity;
  for (let r = 0; r < rounds; r++) {
    const t = performance.now();
    fn();
    best = Math.min(best, performance.now() - t);
  }
  return best;
}

const rows = [];
const report = (name, ms, budget) => rows.push(`${name.padEnd(34)} ${ms.toFixed(1).padStart(8)} ms  budget ${budget} ${ms <= budget ? "ok" : "OVER"}`);
report("orgTree 5,000 members / 300 units", time(() => tree.orgTree(units, members, "m1"), 10), 50);
report("directory search (text)", time(() => tree.searchDirectory(members, units, "팀장"), 10), 50);
report("directory search (digits)", time(() => tree.searchDirectory(members, units, "1234 00"), 10), 50);

const many = Array.from({ length: 6001 }, (_, i) => ({ ...members[i % 5000], user: { ...members[i % 5000].user, id: `x${i}` } }));
const rowsAll = exp.selectRows(many, units, "all", null, true);
const options = (format) => ({ ...exp.defaultOptions(), format, mobile: true });
report("export rows 6,001", time(() => exp.selectRows(many, units, "all", null, true), 5), 200);
// The same steps as the dialog's build, without its lazy import of the workbook writer.
report("export 6,001 xlsx", time(() => {
  const t = exp.buildTable(rowsAll, options("excel"));
  xlsx.workbookBase64({ name: exp.kSheetName, rows: [t.header, ...t.rows], widths: exp.kColumnWidths, headerHeight: 24 });
}, 3), 1500);
report("export 6,001 csv", time(() => exp.toCsv(exp.buildTable(rowsAll, options("csv"))), 5), 200);
report("export 6,001 vcf", time(() => exp.buildVcards(rowsAll, options("apple")), 5), 300);
console.log(rows.join("\n"));
