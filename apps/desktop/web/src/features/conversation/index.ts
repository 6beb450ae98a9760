// Conversation screens: the channel view with its timeline and message items. Everything
// loads with the first conversation shown, not with the start-up screens.
import { createElement, lazy, Suspense } from "react";
import { slots } from "../../app/slots";

export type { MessageItemProps, ItemContext } from "./message_item";
export type { TimelineProps } from "./timeline";
export const MessageItem = lazy(() => import("./message_item").then((m) => ({ default: m.MessageItem })));
export const EmojiPicker = lazy(() => import("./emoji_picker").then((m) => ({ default: m.EmojiPicker })));
export { currentOf, isStale } from "./current";
export { presetAt, presetTimes, type Preset } from "./presets";
export const TimePicker = lazy(() => import("./time_picker").then((m) => ({ default: m.TimePicker })));
export const ForwardedFrom = lazy(() => import("./embeds").then((m) => ({ default: m.ForwardedFrom })));
export const Timeline = lazy(() => import("./timeline").then((m) => ({ default: m.Timeline })));

const ChannelView = lazy(() => import("./channel_view").then((m) => ({ default: m.ChannelView })));
slots.conversation = ({ channelId }) => createElement(Suspense, null, createElement(ChannelView, { channelId }));

const dialogs = () => import("./dialogs");
slots.modals.remindAt = lazy(() => dialogs().then((m) => ({ default: m.RemindAtDialog })));
slots.modals.scheduleAt = lazy(() => dialogs().then((m) => ({ default: m.ScheduleAtDialog })));
slots.modals.report = lazy(() => dialogs().then((m) => ({ default: m.ReportDialog })));
slots.blockControl = lazy(() => import("./report_dialog").then((m) => ({ default: m.BlockControl })));
