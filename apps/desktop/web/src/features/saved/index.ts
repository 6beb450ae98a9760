// Saved items and scheduled messages, each a main view loaded on first use.
import { slots } from "../../app/slots";
import { lazySlot } from "../../ui";

slots.views.saved = lazySlot(() => import("./saved_view").then((m) => ({ default: m.SavedView })));
slots.views.scheduled = lazySlot(() => import("./scheduled_view").then((m) => ({ default: m.ScheduledView })));
