// Electronic approval and leave: the approval screen in its view slot.
import { slots } from "../../app/slots";
import { lazyScreen } from "../../ui";

slots.views.approvals = lazyScreen(() => import("./approvals_view"));
