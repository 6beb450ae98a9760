// Mounts the administration and personal screens on the recorded ready snapshot plus a small
// organisation chart, for the browser tests. The fake native side is installed by the test
// (window.__qzFake); server requests are answered from window.__api by "METHOD path".
//   ?perms=N        the signed-in user's organisation-wide permission set
//   &modal=JSON     the dialog to open, e.g. {"kind":"admin","tab":"org"}
//   &panel=JSON     the side panel to open, e.g. {"kind":"org"}
//   &invisible=1    the signed-in user appears offline
// When the test exposes window.__devApi, requests go to its dev server instead.
import { createElement, Suspense } from "react";
import { createRoot } from "react-dom/client";
import "../../../src/styles/app.css";
import "../../../src/features/install";
import "../../../src/features/install_frame";
import { ModalHost } from "../../../src/app/modal_host";
import { panelSlot, slots } from "../../../src/app/slots";
import { sessionStore, useSession, type Member, type OrgUnit } from "../../../src/state";
import { ToastHost } from "../../../src/ui";
import { baseState, Ids } from "../../support/state_fixture";

type FakeHandle = { answer(name: string, rule: unknown): void };
declare global {
  interface Window {
    __qzFake: FakeHandle;
    __api: Record<string, unknown>;
    __apiCalls: { method: string; path: string; query: unknown; body: unknown }[];
    __devApi?: (method: string, path: string, query: unknown, body: unknown) => Promise<{ ok?: unknown; err?: unknown }>;
  }
}

window.__api ??= {};
window.__apiCalls = [];
window.__qzFake.answer("api_call", (call: { args: { method: string; path: string; query: unknown; body: unknown } }) => {
  const { method, path, query, body } = call.args;
  window.__apiCalls.push({ method, path, query, body });
  if (window.__devApi) return window.__devApi(method, path, query, body);
  const answer = window.__api[`${method} ${path}`];
  if (answer && typeof answer === "object" && "err" in answer) return answer;
  return { ok: answer ?? null };
});

export const units: OrgUnit[] = [
  { id: "u-hq", name: "본사", position: 0, leader_id: Ids.admin },
  { id: "u-dev", name: "개발본부", parent_id: "u-hq", position: 0, leader_id: Ids.jiwoo },
  { id: "u-web", name: "웹팀", parent_id: "u-dev", position: 0 },
  { id: "u-app", name: "앱팀", parent_id: "u-dev", position: 1 },
  { id: "u-sales", name: "영업팀", parent_id: "u-hq", position: 1 },
];
const placement: Record<string, [string, Record<string, unknown>]> = {
  [Ids.admin]: ["u-hq", { title: "대표이사", job_grade: "대표", phone: "02-555-0101", email: "admin@kelvo.test" }],
  [Ids.jiwoo]: ["u-web", { title: "본부장", job_grade: "부장", mobile: "010-1234-5678", email: "jiwoo@kelvo.test" }],
  [Ids.minjun]: ["u-app", { title: "개발자", job_grade: "대리", phone: "+82 2-123-4567" }],
};

const params = new URLSearchParams(location.search);
const state = baseState();
const members: Record<string, Member> = {};
for (const [id, m] of Object.entries(state.members)) {
  const p = placement[id];
  members[id] = p ? { ...m, profile: { ...m.profile, org_unit_id: p[0], ...p[1] } } : m;
}
const perms = params.get("perms");
sessionStore.setState({
  ...state,
  conn: "connected",
  members,
  orgUnits: units,
  me: state.me && { ...state.me, permissions: perms !== null ? Number(perms) : state.me.permissions, invisible: params.get("invisible") === "1" },
  modal: params.get("modal") ? JSON.parse(params.get("modal") ?? "null") : null,
  panel: params.get("panel") ? JSON.parse(params.get("panel") ?? "null") : null,
});

function Panel() {
  const panel = useSession((s) => s.panel);
  return panel ? <aside className="side-panel">{createElement(panelSlot(panel.kind), { panel })}</aside> : null;
}

function App() {
  return (
    <Suspense fallback={null}>
      <div className="harness">
        <slots.userPanel />
        <Panel />
        <ModalHost />
        <ToastHost />
      </div>
    </Suspense>
  );
}

const root = document.getElementById("root");
if (root) createRoot(root).render(<App />);
