// The people picker over a large organisation, timed inside the page: the first render and
// one search keystroke, each until the browser has painted.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { sessionStore, type Member, type OrgUnit } from "../../../src/state";
import { PeoplePicker } from "../../../src/features/admin/people_picker";

const painted = () => new Promise<void>((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));

export async function pickerBench(people = 6000, unitCount = 300): Promise<{ openMs: number; keystrokeMs: number }> {
  const units: OrgUnit[] = Array.from({ length: unitCount }, (_, i) => ({
    id: `a0000000-0000-4000-8000-${String(i).padStart(12, "0")}`,
    parent_id: i < 10 ? null : `a0000000-0000-4000-8000-${String(Math.floor(i / 10) - 1).padStart(12, "0")}`,
    name: `부서${i}`,
    position: i,
    leader_id: null,
  }));
  const members: Record<string, Member> = {};
  for (let i = 0; i < people; i++) {
    const id = `b0000000-0000-4000-8000-${String(i).padStart(12, "0")}`;
    members[id] = { user: { id, username: `user${i}`, display_name: `직원${i}` }, role_ids: [], online: i % 3 === 0, profile: { org_unit_id: units[i % unitCount]?.id, title: "매니저" } };
  }
  sessionStore.setState({ members, orgUnits: units });
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  const t0 = performance.now();
  flushSync(() => root.render(<PeoplePicker picked={[]} onChange={() => undefined} />));
  await painted();
  const openMs = performance.now() - t0;
  const input = host.querySelector<HTMLInputElement>("input[type=search]");
  const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  const t1 = performance.now();
  flushSync(() => {
    set?.call(input, "직원12");
    input?.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await painted();
  const keystrokeMs = performance.now() - t1;
  root.unmount();
  host.remove();
  return { openMs, keystrokeMs };
}
