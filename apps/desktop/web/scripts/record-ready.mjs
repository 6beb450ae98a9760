// Records the snapshot the dev server sends on connection, as the fixture of the event
// reducer's tests: node scripts/record-ready.mjs (after `npm run build` in tools/devserver).
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";

const here = dirname(fileURLToPath(import.meta.url));
const devserver = join(here, "../../../../tools/devserver/dist/test/support/fixture.js");
const { startSignedIn } = await import(devserver);
const { fx, admin } = await startSignedIn();
try {
  const g = await admin.gateway("");
  const ready = await g.event("ready");
  g.close();
  writeFileSync(join(here, "../tests/data/ready.json"), JSON.stringify(ready.d, null, 2) + "\n");
} finally {
  await fx.stop();
}
