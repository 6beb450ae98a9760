// The sidebar and the conversation header, with the channel menu they share.
import { slotPlaceholder, slots } from "../../app/slots";
import { lazySlot } from "../../ui";

export { placeChannels, dmListed, type Placement, type PlacedSection } from "./placement";
export { channelMenuItems } from "./channel_menu";

// Until its code arrives the sidebar's column stays, so the top bar keeps its place.
slots.sidebar = lazySlot(() => import("./sidebar").then((m) => ({ default: m.Sidebar })), slotPlaceholder("sidebar"));
slots.modals.sidebarSection = lazySlot(() => import("./dialogs").then((m) => ({ default: m.SectionDialog })));
slots.modals.leaveDm = lazySlot(() => import("./dialogs").then((m) => ({ default: m.LeaveDmDialog })));
slots.conversationHeader = lazySlot(() => import("./header").then((m) => ({ default: m.ConversationHeader })));
slots.panels.details = lazySlot(() => import("./details").then((m) => ({ default: m.DetailsPanel })));
slots.modals.newDm = lazySlot(() => import("./people_dialogs").then((m) => ({ default: m.NewDmDialog })));
slots.modals.channelBrowser = lazySlot(() => import("./people_dialogs").then((m) => ({ default: m.ChannelBrowser })));
slots.modals.channelBulk = lazySlot(() => import("./bulk").then((m) => ({ default: m.ChannelBulkDialog })));
slots.panels.online = lazySlot(() => import("./online").then((m) => ({ default: m.OnlinePanel })));
