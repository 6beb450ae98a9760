// The unread count: the summary, the tray badge, the refresh and the top bar's button.
import { integrations } from "../../app/integrations";
import { slots } from "../../app/slots";
import { lazySlot } from "../../ui";
import { trayBadgeSync } from "./badge_sync";

export { unreadSummary, hiddenDm, type UnreadItem, type UnreadSummary } from "./summary";
export { refreshUnread } from "./refresh";
export { trayBadgeSync };

slots.unreadButton = lazySlot(() => import("./unread_button"));
integrations.subscriptions.push(() => trayBadgeSync());
