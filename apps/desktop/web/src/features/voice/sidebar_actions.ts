// What a click on a voice channel's sidebar row does.
import { getState as session, hasPermission, select, type Id } from "../../state";
import { join, voiceStore } from "./store";

/** Selects a voice channel and, when I am not in its room and may connect, joins it. */
export function openVoiceChannel(channelId: Id): void {
  select(channelId);
  const channel = session().channels[channelId];
  if (channel?.kind === "voice" && voiceStore.getState().channelId !== channelId && hasPermission(channel.my_permissions, "CONNECT")) void join(channelId);
}
