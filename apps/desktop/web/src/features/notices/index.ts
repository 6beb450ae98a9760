// The notice board and the knowledge library, each in its view slot.
import { integrations } from "../../app/integrations";
import { slots } from "../../app/slots";
import { lazyScreen } from "../../ui";
import { reloadNoticeBadge } from "./badge";

slots.views.notices = lazyScreen(() => import("./notices_view"));
slots.views.library = lazyScreen(() => import("./library_view"));

integrations.afterEvent.push((event) => {
  if (event.t === "ready" || event.t === "notices_sync") void reloadNoticeBadge();
});
