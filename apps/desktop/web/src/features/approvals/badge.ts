// Whether approvals exist for the organisation and the pending count of the sidebar: loaded
// when the session is ready, on "approvals_sync" and after my own decisions and submissions.
import { restRequest, sessionStore, setNavBadge } from "../../state";

let ticket = 0;

export function reloadApprovalStatus(): Promise<void> {
  const mine = ++ticket;
  return restRequest<unknown>("GET", "/approvals/status").then(
    (v) => {
      if (mine !== ticket) return;
      const r = typeof v === "object" && v !== null ? (v as { enabled?: unknown; pending?: unknown }) : {};
      const enabled = r.enabled === true;
      if (sessionStore.getState().approvalsEnabled !== enabled) sessionStore.setState({ approvalsEnabled: enabled });
      setNavBadge("approvals", enabled ? Number(r.pending) : 0);
    },
    () => undefined,
  );
}
