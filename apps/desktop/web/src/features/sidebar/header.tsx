// The header above a conversation: name, topic, marks, members and the channel menu.
import { useEffect, useState, type MouseEvent } from "react";
import "./sidebar.css";
import { slots } from "../../app/slots";
import { getState, loadChannelMembers, openPanel, useSession } from "../../state";
import { Avatar, conversationName, dmPartner, Menu, presenceOf, useNow, type MenuItem } from "../../ui";
import { channelMenuItems, openDetails } from "./channel_menu";
import { statusEmoji } from "./model";
import { T } from "./texts";

export function ConversationHeader({ channelId }: { channelId: string }) {
  const channel = useSession((s) => s.channels[channelId]);
  const meId = useSession((s) => s.me?.user.id);
  const members = useSession((s) => s.members);
  const memberIds = useSession((s) => s.channelMembers[channelId]);
  const unit = useSession((s) => (channel?.org_unit_id ? s.orgUnits.find((u) => u.id === channel.org_unit_id) : undefined));
  const panel = useSession((s) => s.panel);
  const now = useNow(60_000);
  const [menu, setMenu] = useState<{ at: { x: number; y: number }; items: MenuItem[] } | null>(null);
  const isText = channel?.kind === "text";
  useEffect(() => {
    if (isText && !getState().channelMembers[channelId]) void loadChannelMembers(channelId);
  }, [channelId, isText]);
  if (!channel) return null;
  const dm = channel.kind === "dm";
  const partner = dm ? dmPartner(channel, meId) : undefined;
  const partnerMember = partner ? members[partner.id] : undefined;
  const sub = dm ? (partnerMember?.profile?.title ?? "") : (channel.topic ?? "");
  const emoji = statusEmoji(partnerMember, now);
  const toggle = (kind: string) => (panel?.kind === kind && panel.channelId === channelId ? openPanel(null) : openPanel({ kind, channelId }));
  const showMenu = (e: MouseEvent<HTMLElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    setMenu({ at: { x: r.left, y: r.bottom }, items: channelMenuItems(channel) });
  };
  return (
    <header className="chat-header">
      <button
        type="button"
        className="header-title"
        title={dm ? T.profileView : T.channelDetails}
        onClick={() => (partner ? openPanel({ kind: "profile", userId: partner.id }) : panel?.kind === "details" ? openPanel(null) : openDetails(channel))}
      >
        {partner ? (
          <Avatar userId={partner.id} name={partner.display_name} picture={partner.avatar_url} size={38} presence={presenceOf(partnerMember, now)} />
        ) : (
          <span aria-hidden="true">{channel.is_private ? "🔒" : "#"}</span>
        )}
        <span className="header-text">
          <h1>
            {conversationName(channel, meId)}
            {emoji && <span className="row-status"> {emoji}</span>}
            <span aria-hidden="true"> ⌄</span>
          </h1>
          {sub && <div className="header-sub">{sub}</div>}
        </span>
      </button>
      {unit && (
        <span className="header-unit" title={T.unitOnlyTitle(unit.name)}>
          {T.unitOnly(unit.name)}
        </span>
      )}
      {channel.membership?.starred && <span aria-label={T.starred}>⭐</span>}
      {channel.membership?.muted && <span title={T.mutedMark}>🔕</span>}
      {isText && memberIds && (
        <button type="button" className="header-members" title={T.members} onClick={() => toggle("members")}>
          {memberIds.slice(0, 3).map((id) => (
            <Avatar key={id} userId={id} name={members[id]?.user.display_name ?? "?"} picture={members[id]?.user.avatar_url} size={22} />
          ))}
          <span className="count">{memberIds.length}</span>
        </button>
      )}
      {!(isText && !channel.membership) && <slots.voiceHeaderButton channelId={channelId} />}
      <button type="button" aria-label={T.more} title={T.more} onClick={showMenu}>
        ⋯
      </button>
      {menu && <Menu anchor={menu.at} items={menu.items} onClose={() => setMenu(null)} />}
    </header>
  );
}
