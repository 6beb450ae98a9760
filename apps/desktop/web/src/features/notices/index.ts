// The notice board and the knowledge library, each in its view slot.
import { slots } from "../../app/slots";
import { lazyScreen } from "../../ui";

slots.views.notices = lazyScreen(() => import("./notices_view"));
slots.views.library = lazyScreen(() => import("./library_view"));
