// Small gates that load the voice screens only where a room is shown.
import "./voice.css";
import { lazy, Suspense, type ReactNode } from "react";
import { useStore } from "zustand";
import { myChannelLevel, useSession } from "../../state";
import { voiceStore } from "./store";

const RoomPage = lazy(() => import("./room_page"));
const StatusBar = lazy(() => import("./status"));
const Header = lazy(() => import("./sidebar").then((m) => ({ default: m.HeaderButton })));
const Row = lazy(() => import("./sidebar").then((m) => ({ default: m.SidebarRow })));
export const ParticipantsPanel = lazy(() => import("./panel"));
export const DevicesDialog = lazy(() => import("./devices"));

export function VoiceRoomGate({ channelId, children }: { channelId: string; children: ReactNode }) {
  const isVoice = useSession((s) => s.channels[channelId]?.kind === "voice");
  const mine = useStore(voiceStore, (s) => s.channelId === channelId);
  if (!isVoice && !mine) return <>{children}</>;
  return (
    <Suspense fallback={null}>
      <RoomPage channelId={channelId}>{children}</RoomPage>
    </Suspense>
  );
}

export function VoiceStatusGate() {
  const active = useStore(voiceStore, (s) => s.channelId !== null || s.error !== null || s.notice !== null);
  const queued = useSession((s) => Object.values(s.channelMod).some((m) => m.voice_waiting && myChannelLevel(s, m.channel_id) > 0));
  if (!active && !queued) return null;
  return (
    <Suspense fallback={null}>
      <StatusBar />
    </Suspense>
  );
}

export function VoiceHeaderGate({ channelId }: { channelId: string }) {
  return (
    <Suspense fallback={null}>
      <Header channelId={channelId} />
    </Suspense>
  );
}

export function VoiceSidebarGate({ channelId }: { channelId: string }) {
  const used = useSession((s) => Object.keys(s.voice[channelId] ?? {}).length > 0);
  if (!used) return null;
  return (
    <Suspense fallback={null}>
      <Row channelId={channelId} />
    </Suspense>
  );
}
