// The channel settings dialog with its tabs, and the channel deletion dialog.
import { useEffect, useState } from "react";
import { CommandBridge } from "../../bridge";
import { errorText, getState, hasPermission, myChannelLevel, setModal, useSession, type Id, type PermissionView } from "../../state";
import { ErrorLine, Modal } from "../../ui";
import { AdmissionTab } from "./voice_policy";
import { IntegrationsTab } from "./integrations";
import { CategorySyncBanner, OverwriteEditor, channelSource } from "./overwrite_editor";
import { WebhooksTab } from "./webhooks";
import { ensureModeration } from "./moderation";
import { useSaveNote } from "./save_note";
import { T } from "./texts";


export type TabId = "general" | "admission" | "permissions" | "integrations" | "webhooks";

/** The tabs a user sees, in their fixed order. */
export function channelTabs(s: PermissionView, channelId: Id): TabId[] {
  const channel = s.channels[channelId] as ({ kind: string; my_permissions: number; org_unit_id?: Id | null } | undefined);
  if (!channel) return [];
  const level = myChannelLevel(s, channelId);
  const own = channel.my_permissions;
  const tabs: TabId[] = [];
  if (level > 0) tabs.push("general", "admission");
  const dept = !!channel.org_unit_id;
  if (hasPermission(own, "MANAGE_CHANNELS") && (!dept || hasPermission(s.me?.permissions, "MANAGE_CHANNELS"))) tabs.push("permissions");
  if (channel.kind === "text" && (level > 0 || hasPermission(own, "MANAGE_WEBHOOKS"))) tabs.push("integrations");
  if (hasPermission(own, "MANAGE_WEBHOOKS")) tabs.push("webhooks");
  return tabs;
}

function PermissionsTab({ channelId }: { channelId: Id }) {
  const [revision, setRevision] = useState(0);
  // A new source makes the editor load again after the banner synchronised the channel.
  const [source, setSource] = useState(() => channelSource(channelId));
  return (
    <>
      <CategorySyncBanner channelId={channelId} revision={revision} onSynced={() => setSource(channelSource(channelId))} />
      <OverwriteEditor source={source} emptyText={T.overwrite.channelEmpty} onChange={() => setRevision((n) => n + 1)} />
    </>
  );
}

function Privacy({ channelId }: { channelId: Id }) {
  const channel = useSession((s) => s.channels[channelId]);
  const mine = useSession((s) => s.me?.permissions);
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (!channel || channel.kind === "dm" || channel.org_unit_id) return null;
  const priv = !!channel.is_private;
  const voice = channel.kind === "voice";
  const may = priv ? hasPermission(mine, "CREATE_CHANNELS") : hasPermission(mine, voice ? "CREATE_PRIVATE_VOICE" : "CREATE_PRIVATE_CHANNELS");
  const convert = async () => {
    setBusy(true);
    setError(null);
    try {
      await CommandBridge.updateChannel(channelId, { is_private: !priv });
      setAsking(false);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="channel-privacy">
      <h3>{priv ? T.settings.private : T.settings.public}</h3>
      <p className="hint">{priv ? T.settings.privateHint : T.settings.publicHint}</p>
      {may && !asking && (
        <button type="button" onClick={() => setAsking(true)}>
          {priv ? T.settings.toPublicOpen : T.settings.toPrivateOpen}
        </button>
      )}
      {may && asking && (
        <div className="confirm">
          <p className="hint">{priv ? T.settings.toPublicHint : voice ? T.settings.toPrivateVoiceHint : T.settings.toPrivateTextHint}</p>
          <button type="button" disabled={busy} onClick={() => setAsking(false)}>
            {T.common.cancel}
          </button>
          <button type="button" className="primary" disabled={busy} onClick={() => void convert()}>
            {busy ? T.settings.converting : priv ? T.settings.toPublic : T.settings.toPrivate}
          </button>
        </div>
      )}
      <ErrorLine text={error} />
    </div>
  );
}

function GeneralTab({ channelId }: { channelId: Id }) {
  const channel = useSession((s) => s.channels[channelId]);
  const [name, setName] = useState(channel?.name ?? "");
  const [topic, setTopic] = useState(channel?.topic ?? "");
  const { busy, save: run, line } = useSaveNote();
  if (!channel) return null;
  const save = () => run(() => CommandBridge.updateChannel(channelId, { name, topic }));
  return (
    <div className="channel-general">
      <label>
        {T.settings.name}
        <input value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      {channel.kind === "text" && (
        <label>
          {T.settings.topic}
          <input value={topic} placeholder={T.settings.topicPlaceholder} onChange={(e) => setTopic(e.target.value)} />
        </label>
      )}
      <div className="actions">
        {channel.kind !== "dm" && hasPermission(channel.my_permissions, "MANAGE_CHANNELS") && (
          <button type="button" className="danger" onClick={() => setModal({ kind: "deleteChannel", channelId })}>
            {T.settings.deleteChannel}
          </button>
        )}
        <button type="button" className="primary" disabled={busy} onClick={() => void save()}>
          {T.common.save}
        </button>
      </div>
      {line}
      <Privacy channelId={channelId} />
    </div>
  );
}

export function ChannelSettingsDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const channelId = String(modal.channelId ?? "");
  const channel = useSession((s) => s.channels[channelId]);
  const tabs = useSession((s) => channelTabs(s, channelId).join(",")).split(",").filter(Boolean) as TabId[];
  const [tab, setTab] = useState<TabId | null>(tabs[0] ?? null);
  // The owner and moderators decide the first two tabs.
  useEffect(() => {
    void ensureModeration(channelId);
  }, [channelId]);
  const current = tab && tabs.includes(tab) ? tab : (tabs[0] ?? null);
  if (!channel) return null;
  return (
    <Modal title={T.settings.title(channel.name)} onClose={onClose} wide className="channel-settings">
      <div className="tabs" role="tablist">
        {tabs.map((t) => (
          <button type="button" role="tab" key={t} aria-selected={t === current} className={t === current ? "active" : ""} onClick={() => setTab(t)}>
            {T.settings.tabs[t]}
          </button>
        ))}
      </div>
      <div className="tab-body" data-tab={current ?? ""}>
        {current === "general" && <GeneralTab channelId={channelId} />}
        {current === "admission" && <AdmissionTab channelId={channelId} />}
        {current === "permissions" && <PermissionsTab channelId={channelId} />}
        {current === "integrations" && <IntegrationsTab channelId={channelId} />}
        {current === "webhooks" && <WebhooksTab channelId={channelId} />}
      </div>
    </Modal>
  );
}

export function DeleteChannelDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const channelId = String(modal.channelId ?? "");
  const channel = useSession((s) => s.channels[channelId]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const allowed = !!channel && channel.kind !== "dm" && hasPermission(channel.my_permissions, "MANAGE_CHANNELS");
  useEffect(() => {
    document.querySelector<HTMLButtonElement>(".delete-channel .cancel")?.focus();
  }, []);
  const run = async () => {
    setBusy(true);
    setError(null);
    try {
      await CommandBridge.deleteChannel(channelId);
      // The removal event may already have closed or replaced this dialog.
      if (getState().modal === modal) onClose();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title={T.deleteChannel.title} onClose={busy ? () => undefined : onClose} className="delete-channel">
      <p>{T.deleteChannel.question(channel?.name ?? "")}</p>
      <p className="hint">{T.deleteChannel.hint}</p>
      <ErrorLine text={allowed ? error : T.deleteChannel.missing} />
      <div className="actions">
        <button type="button" className="cancel" disabled={busy} onClick={onClose}>
          {T.common.cancel}
        </button>
        <button type="button" className="danger" disabled={busy || !allowed} onClick={() => void run()}>
          {busy ? T.deleteChannel.running : T.deleteChannel.button}
        </button>
      </div>
    </Modal>
  );
}
