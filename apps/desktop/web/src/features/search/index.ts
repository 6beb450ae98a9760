// Search: the search view and the unified switcher, both loaded on first use.
import { slots } from "../../app/slots";
import { lazySlot } from "../../ui";
import type { MessageCardProps } from "./message_card";

slots.searchView = lazySlot(() => import("./search_view").then((m) => ({ default: m.SearchView })));
slots.modals.quickSwitcher = lazySlot(() => import("./switcher").then((m) => ({ default: m.QuickSwitcher })));

export type { MessageCardProps };
export const MessageCard = lazySlot<MessageCardProps>(() => import("./message_card").then((m) => ({ default: m.MessageCard })));
