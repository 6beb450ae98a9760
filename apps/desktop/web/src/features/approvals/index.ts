// Electronic approval and leave: the approval screen in its view slot.
import { integrations } from "../../app/integrations";
import { slots } from "../../app/slots";
import { lazyScreen } from "../../ui";
import { reloadApprovalStatus } from "./badge";

slots.views.approvals = lazyScreen(() => import("./approvals_view"));

integrations.afterEvent.push((event) => {
  if (event.t === "ready" || event.t === "approvals_sync") void reloadApprovalStatus();
});
