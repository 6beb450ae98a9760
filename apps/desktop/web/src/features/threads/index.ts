// Threads and activity: the thread panel, the threads view and the activity view.
import { slots } from "../../app/slots";
import { lazyScreen } from "../../ui";

slots.panels.thread = lazyScreen(() => import("./thread_panel").then((m) => ({ default: m.ThreadPanel })));
slots.views.threads = lazyScreen(() => import("./views").then((m) => ({ default: m.ThreadsView })));
slots.views.activity = lazyScreen(() => import("./views").then((m) => ({ default: m.ActivityView })));
