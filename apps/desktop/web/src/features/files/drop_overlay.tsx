// The overlay over a conversation while files are dragged over the window.
import { useStore } from "zustand";
import { hasPermission, useSession } from "../../state";
import { transferStore } from "../transfers";
import { T } from "./texts";
import "./files.css";

export function DropOverlay({ channelId }: { channelId: string }) {
  const active = useStore(transferStore, (s) => s.dragActive);
  const channel = useSession((s) => s.channels[channelId]);
  if (!active) return null;
  const perms = channel?.my_permissions;
  const send = hasPermission(perms, "SEND_MESSAGES");
  const allowed = !!channel && channel.kind !== "voice" && send && (hasPermission(perms, "ATTACH_FILES") || (channel.kind === "dm" && hasPermission(perms, "SHARE_P2P")));
  return (
    <div className={allowed ? "file-drop-overlay" : "file-drop-overlay refused"} role="status">
      {allowed ? T.dropHere : T.cannotSend}
    </div>
  );
}
