// The details side panel of a conversation: chips, description, moderators, visibility, actions.
import { createElement, useState } from "react";
import "./sidebar.css";
import { panelSlot } from "../../app/slots";
import { CommandBridge } from "../../bridge";
import { applyEvent, ChannelLevel, myChannelLevel, openPanel, useSession, type Channel } from "../../state";
import { ErrorLine, useRunner, type MenuItem } from "../../ui";
import { ModeratorsBlock } from "../admin";
import { patchMembership } from "./actions";
import { channelMenuItems } from "./channel_menu";
import { D } from "./texts";

const kTopicMax = 1024;

export function DetailsPanel({ panel }: { panel: Record<string, unknown> }) {
  const channelId = typeof panel.channelId === "string" ? panel.channelId : "";
  const channel = useSession((s) => s.channels[channelId]);
  const meId = useSession((s) => s.me?.user.id);
  if (!channel) return null;
  if (channel.kind === "dm") {
    const partner = (channel.recipients ?? []).find((u) => u.id !== meId) ?? channel.recipients?.[0];
    return (
      <div className="details-panel">
        <h2>{D.dmTitle}</h2>
        {partner && createElement(panelSlot("profile"), { panel: { kind: "profile", userId: partner.id } })}
      </div>
    );
  }
  return <ChannelDetails channel={channel} />;
}

function ChannelDetails({ channel }: { channel: Channel }) {
  const state = useSession((s) => s);
  const count = state.channelMembers[channel.id]?.length ?? 0;
  const m = channel.membership;
  const mayEdit = myChannelLevel(state, channel.id) >= ChannelLevel.moderator;
  const toggle = (change: Parameters<typeof patchMembership>[1]) => () => void patchMembership(channel.id, change).catch((e: unknown) => console.error("membership change failed", e));
  const actions = channelMenuItems(channel, state, { forDetails: true }).filter((i): i is Exclude<MenuItem, "sep" | { heading: string }> => i !== "sep" && !("heading" in i));
  return (
    <div className="details-panel">
      <h2>{(channel.is_private ? "🔒" : "#") + " " + channel.name}</h2>
      {m && (
        <div className="details-chips">
          <button type="button" onClick={toggle({ starred: !m.starred })}>{m.starred ? D.starredChip : D.starChip}</button>
          <button type="button" onClick={toggle({ muted: !m.muted })}>{m.muted ? D.mutedChip : D.unmutedChip}</button>
          <button type="button" onClick={() => openPanel({ kind: "members", channelId: channel.id })}>{D.membersChip(count)}</button>
        </div>
      )}
      <TopicBlock channel={channel} mayEdit={mayEdit} />
      <ModeratorsBlock channelId={channel.id} />
      <h3>{D.visibility}</h3>
      <p>{channel.is_private ? D.privateText : D.publicText}</p>
      <h3>{D.notify}</h3>
      <p>{m?.muted ? D.mutedText : D.unmutedText}</p>
      <div className="details-actions">
        {actions.map((a) => (
          <button key={a.label} type="button" className={a.danger ? "danger" : undefined} disabled={a.disabled || !!a.submenu} onClick={a.onClick}>
            {a.label}
          </button>
        ))}
      </div>
    </div>
  );
}

function TopicBlock({ channel, mayEdit }: { channel: Channel; mayEdit: boolean }) {
  const [draft, setDraft] = useState<string | null>(null);
  const { busy, error, run } = useRunner();
  const save = async () => {
    const updated = await run(() => CommandBridge.updateChannel(channel.id, { topic: (draft ?? "").trim() }));
    if (updated === undefined) return;
    applyEvent({ t: "channel_upsert", d: updated });
    setDraft(null);
  };
  return (
    <div className="details-topic">
      <h3>
        {D.description}
        {mayEdit && draft === null && (
          <button type="button" onClick={() => setDraft(channel.topic ?? "")}>
            {D.edit}
          </button>
        )}
      </h3>
      {draft === null ? (
        <p>{channel.topic || D.noDescription}</p>
      ) : (
        <>
          <textarea value={draft} onChange={(e) => setDraft([...e.target.value].slice(0, kTopicMax).join(""))} />
          <ErrorLine text={error} />
          <button type="button" onClick={() => setDraft(null)}>
            {D.cancel}
          </button>
          <button type="button" className="primary" disabled={busy} onClick={() => void save()}>
            {D.save}
          </button>
        </>
      )}
    </div>
  );
}
