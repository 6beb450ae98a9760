// A conversation: header, timeline, then the composer or, for a channel not joined, a banner.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { slots } from "../../app/slots";
import { applyEvent, errorText, getState, openPanel, path, restRequest, setModal, setView, useSession, type Channel } from "../../state";
import { Avatar, conversationName, dmPartner } from "../../ui";
import { endSelection, selectionStore } from "./selection";
import { SelectionBar } from "./selection_bar";
import { Timeline } from "./timeline";
import { kTexts } from "./texts";
import "./conversation.css";

function Intro({ channel }: { channel: Channel }) {
  const meId = useSession((s) => s.me?.user.id);
  const unit = useSession((s) => (channel.org_unit_id ? s.orgUnits.find((u) => u.id === channel.org_unit_id) : undefined));
  const name = conversationName(channel, meId);
  if (channel.kind === "dm") {
    const partner = dmPartner(channel, meId);
    const self = !partner || partner.id === meId;
    return (
      <div className="channel-intro">
        {partner && <Avatar userId={partner.id} name={partner.display_name} picture={partner.avatar_url} size={64} />}
        <h2>{name}</h2>
        <p>{self ? kTexts.selfIntro : kTexts.dmIntro}</p>
        {!self && partner && (
          <button type="button" onClick={() => openPanel({ kind: "profile", userId: partner.id, back: getState().panel })}>
            {kTexts.viewProfile}
          </button>
        )}
      </div>
    );
  }
  if (channel.kind === "voice")
    return (
      <div className="channel-intro">
        <h2><span aria-hidden>🔊</span> {channel.name + kTexts.voiceChat}</h2>
        <p>{kTexts.voiceIntro}</p>
      </div>
    );
  return (
    <div className="channel-intro">
      <h2><span aria-hidden>{channel.is_private ? "🔒" : "#"}</span> {channel.name}</h2>
      <p>
        {`#${channel.name}${kTexts.channelStart}`}
        {channel.topic ? kTexts.topic + channel.topic : ""}
      </p>
      {unit && <p>{unit.name + kTexts.department}</p>}
      {channel.membership && (
        <div className="intro-actions">
          <button type="button" onClick={() => setModal({ kind: "invite", channelId: channel.id })}>{kTexts.addPeople}</button>
          <button type="button" onClick={() => openPanel({ kind: "details", channelId: channel.id })}>{kTexts.channelDetails}</button>
        </div>
      )}
    </div>
  );
}

function JoinBanner({ channel }: { channel: Channel }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const join = async () => {
    setBusy(true);
    setError(null);
    try {
      const answer = await restRequest<Channel>("PUT", path`/channels/${channel.id}/members/@me`);
      applyEvent({ t: "channel_upsert", d: answer });
    } catch (e) {
      setError(kTexts.joinFailed + errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="join-banner">
      <p>{`#${channel.name}${kTexts.previewing}`}</p>
      <button type="button" onClick={() => setView({ kind: "browse" })}>{kTexts.toBrowser}</button>
      <button type="button" className="primary" disabled={busy} onClick={() => void join()}>{kTexts.join}</button>
      {error && <p className="error-line" role="alert">{error}</p>}
    </div>
  );
}

export function ChannelView({ channelId }: { channelId: string }) {
  const channel = useSession((s) => s.channels[channelId]);
  const selecting = useStore(selectionStore, (s) => s.channelId === channelId);
  // Leaving the conversation ends a selection in it.
  useEffect(() => () => endSelection(), [channelId]);
  if (!channel) return null;
  const joined = channel.kind !== "text" || !!channel.membership;
  return (
    <section className="channel-view">
      <slots.conversationHeader channelId={channelId} />
      <Timeline key={channelId} channelId={channelId} intro={<Intro channel={channel} />} />
      {selecting && <SelectionBar channelId={channelId} />}
      {joined ? <slots.composer channelId={channelId} hidden={selecting} /> : <JoinBanner channel={channel} />}
      <slots.fileDropOverlay channelId={channelId} />
    </section>
  );
}
