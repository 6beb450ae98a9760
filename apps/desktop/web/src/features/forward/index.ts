// Forwarding a message to other conversations, opened from the message menu.
import { slots } from "../../app/slots";
import { lazySlot } from "../../ui";

slots.modals.forward = lazySlot(() => import("./forward_dialog").then((m) => ({ default: m.ForwardDialog })));
