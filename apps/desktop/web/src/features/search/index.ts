// Search: the search view and the unified switcher, both loaded on first use.
import { slots } from "../../app/slots";
import { onSessionReset, StorageKeys, writeText } from "../../state";
import { lazySlot } from "../../ui";
import type { MessageCardProps } from "./message_card";

slots.searchView = lazySlot(() => import("./search_view").then((m) => ({ default: m.SearchView })));
// The recent searches are kept on this computer; the next user must not see them.
onSessionReset(() => void writeText(StorageKeys.recentSearches, null));
slots.modals.quickSwitcher = lazySlot(() => import("./switcher").then((m) => ({ default: m.QuickSwitcher })));

export type { MessageCardProps };
export const MessageCard = lazySlot<MessageCardProps>(() => import("./message_card").then((m) => ({ default: m.MessageCard })));
