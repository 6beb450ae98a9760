// Places in the voice screens that the voice-note feature fills (banner, control, captions,
// gallery tile), so the two features meet without importing each other's insides.
import type { ComponentType } from "react";

export interface VoiceExtensions {
  lobbyBanner: ComponentType<{ channelId: string }> | null;
  callBanner: ComponentType<{ channelId: string }> | null;
  control: ComponentType<{ channelId: string }> | null;
  captions: ComponentType<{ channelId: string }> | null;
  galleryTile: ComponentType<{ channelId: string }> | null;
}

export const voiceExtensions: VoiceExtensions = { lobbyBanner: null, callBanner: null, control: null, captions: null, galleryTile: null };
