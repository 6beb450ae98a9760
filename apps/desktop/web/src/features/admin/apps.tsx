// The "앱" tab: apps (bot accounts) with their review, profile, installation, private
// channels, tokens and slash commands. Tokens and keys are shown once from component state.
import { useCallback, useEffect, useState } from "react";
import { PermissionBits, errorText, hasPermission, permissionLabel, restRequest, useSession, withPermission, type Id, type PermissionName } from "../../state";
import { Avatar, ConfirmButton, ErrorLine, ShowOnceBox } from "../../ui";
import {
  appPermissionList,
  appStatus,
  choicesText,
  idPath,
  isExactSet,
  kMaxCommands,
  kMaxOptions,
  loadCommand,
  normaliseCommands,
  parseChoices,
  reviewStart,
  type App,
  type CommandOption,
  type SlashCommand,
} from "./logic";
import { T } from "./texts";

export const gatewayIntents: readonly { bit: number; label: string; desc: string }[] = [
  { bit: 1, label: "워크스페이스", desc: "채널·카테고리·역할·그룹·조직도·명령 목록 변경" },
  { bit: 2, label: "구성원", desc: "프로필 변경, 채널 참여·나가기" },
  { bit: 4, label: "접속 상태", desc: "누가 온라인인지" },
  { bit: 8, label: "메시지", desc: "볼 수 있는 채널의 메시지 작성·수정·삭제" },
  { bit: 16, label: "반응", desc: "이모지 반응 변경" },
  { bit: 32, label: "입력 중", desc: "누가 입력 중인지" },
  { bit: 64, label: "음성", desc: "음성 채널 참여·나가기·이동" },
];

const kOptionTypes: { type: string; label: string }[] = [
  { type: "string", label: "텍스트" },
  { type: "integer", label: "정수" },
  { type: "number", label: "숫자" },
  { type: "boolean", label: "예/아니오" },
  { type: "user", label: "@사용자" },
  { type: "channel", label: "#채널" },
  { type: "subcommand", label: "하위 명령" },
];

const permissionLabelOf = (b: PermissionName) => permissionLabel(b) ?? String(PermissionBits[b]);

const newOption = (): CommandOption => ({ type: "string", name: "", description: "", required: false, choices: [], options: [] });
const newCommand = (): SlashCommand => ({ command: "", description: "", usage_hint: null, options: [], channel_ids: [] });

function sealedSample(server: string): string {
  return [
    `POST ${server}/api/v1/channels/{channel_id}/messages`,
    "Authorization: Bot $QZ_BOT_TOKEN",
    "Content-Type: application/json (봉인된 본문)",
    "",
    '{"content": "안녕하세요"}',
  ].join("\n");
}

function PermissionBoxes({ value, onChange, only, lacking }: { value: number; onChange: (v: number) => void; only?: number; lacking?: number | null }) {
  const list = only === undefined ? appPermissionList : appPermissionList.filter((b) => hasPermission(only, b));
  return (
    <div className="perm-boxes">
      {list.map((b: PermissionName) => {
        const denied = lacking !== undefined && lacking !== null && !hasPermission(lacking, b);
        return (
          <label key={b} title={denied ? T.app.onlyMine : undefined}>
            <input type="checkbox" disabled={denied} checked={hasPermission(value, b)} onChange={(e) => onChange(withPermission(value, b, e.target.checked))} /> {permissionLabelOf(b)}
          </label>
        );
      })}
    </div>
  );
}

function ReviewCard({ app, onDone }: { app: App; onDone: (a: App) => void }) {
  const mine = useSession((s) => s.me?.permissions ?? 0);
  const owner = useSession((s) => (app.owner_id ? s.members[app.owner_id]?.user.display_name : undefined));
  const [granted, setGranted] = useState(() => reviewStart(app.requested_permissions, mine));
  const [note, setNote] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const review = async (approve: boolean) => {
    setBusy(true);
    setError(null);
    const body: Record<string, unknown> = { approve };
    if (approve) body.permissions = granted;
    if (note.trim()) body.note = note.trim();
    try {
      onDone(await restRequest<App>("POST", idPath`/apps/${app.bot.id}/review`, { body }));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const requested = appPermissionList.filter((b) => hasPermission(app.requested_permissions, b));
  return (
    <div className="review-card">
      <Avatar userId={app.bot.id} name={app.bot.display_name} picture={app.bot.avatar_url} size={28} />
      <b>{app.bot.display_name}</b> <span className="hint">@{app.bot.username}</span>
      <p className="hint">
        {owner ? owner + T.app.requested : T.app.requestedAlone}
        {app.installed ? T.app.changeKind : T.app.installKind}
      </p>
      {app.description && <p>{app.description}</p>}
      <h5>{T.app.grantLabel}</h5>
      {requested.length === 0 ? <p className="hint">{T.app.noRequested}</p> : <PermissionBoxes value={granted} only={app.requested_permissions} lacking={mine} onChange={setGranted} />}
      <input value={note} maxLength={400} placeholder={T.app.noteLabel} aria-label={T.app.noteLabel} onChange={(e) => setNote(e.target.value)} />
      <div className="actions">
        <button type="button" disabled={busy} onClick={() => void review(false)}>
          {T.app.reject}
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => void review(true)}>
          {T.app.approve}
        </button>
      </div>
      <ErrorLine text={error} />
    </div>
  );
}

function OptionList({ options, nested, onChange }: { options: CommandOption[]; nested: boolean; onChange: (o: CommandOption[]) => void }) {
  // The choices text being typed, read into choices when the field is left.
  const [editing, setEditing] = useState<{ index: number; text: string } | null>(null);
  const put = (i: number, patch: Partial<CommandOption>) => onChange(options.map((o, j) => (j === i ? { ...o, ...patch } : o)));
  return (
    <div className="option-list">
      {options.map((o, i) => (
        <div className="option-row" key={i}>
          <select value={o.type} onChange={(e) => put(i, { type: e.target.value })}>
            {kOptionTypes
              .filter((t) => !nested || t.type !== "subcommand")
              .map((t) => (
                <option key={t.type} value={t.type}>
                  {t.label}
                </option>
              ))}
          </select>
          <input value={o.name} maxLength={32} placeholder={T.app.optName} onChange={(e) => put(i, { name: e.target.value })} />
          <input value={o.description} maxLength={100} placeholder={T.app.optDesc} onChange={(e) => put(i, { description: e.target.value })} />
          {o.type !== "subcommand" && (
            <label title={T.app.requiredTitle}>
              <input type="checkbox" checked={o.required} onChange={(e) => put(i, { required: e.target.checked })} /> {T.app.required}
            </label>
          )}
          <button type="button" title={T.common.remove} onClick={() => onChange(options.filter((_, j) => j !== i))}>
            ✕
          </button>
          {(o.type === "string" || o.type === "integer" || o.type === "number") && (
            <input
              value={editing?.index === i ? editing.text : choicesText(o.choices)}
              placeholder={T.app.choices}
              onChange={(e) => setEditing({ index: i, text: e.target.value })}
              onBlur={(e) => {
                put(i, { choices: parseChoices(e.target.value) });
                setEditing(null);
              }}
            />
          )}
          {o.type === "subcommand" && <OptionList options={o.options} nested onChange={(sub) => put(i, { options: sub })} />}
        </div>
      ))}
      <button type="button" disabled={options.length >= kMaxOptions} onClick={() => options.length < kMaxOptions && onChange([...options, newOption()])}>
        {T.app.addOption(nested)}
      </button>
    </div>
  );
}

interface BotSettings {
  interaction_url?: string | null;
  commands?: Partial<SlashCommand>[];
  has_signing_secret?: boolean;
}

function CommandEditor({ botId }: { botId: Id }) {
  const channels = useSession((s) => s.channels);
  const [loaded, setLoaded] = useState<boolean | null>(null);
  const [url, setUrl] = useState("");
  const [commands, setCommands] = useState<SlashCommand[]>([]);
  const [hasSecret, setHasSecret] = useState(false);
  const [secret, setSecret] = useState<string | null>(null);
  const [open, setOpen] = useState<number | null>(null);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const take = (s: BotSettings) => {
    setUrl(s.interaction_url ?? "");
    setCommands((s.commands ?? []).map(loadCommand));
    setHasSecret(!!s.has_signing_secret);
  };
  useEffect(() => {
    restRequest<BotSettings>("GET", idPath`/bots/${botId}/app`).then(
      (s) => {
        take(s ?? {});
        setLoaded(true);
      },
      (e: unknown) => {
        setError(errorText(e));
        setLoaded(false);
      },
    );
  }, [botId]);
  if (loaded === null) return <p className="hint">{T.common.loading}</p>;
  if (loaded === false) return <ErrorLine text={error} />;
  const put = (i: number, patch: Partial<SlashCommand>) => {
    setSaved(false);
    setCommands(commands.map((c, j) => (j === i ? { ...c, ...patch } : c)));
  };
  const save = async () => {
    setError(null);
    setSaved(false);
    try {
      take(await restRequest<BotSettings>("PUT", idPath`/bots/${botId}/app`, { body: { interaction_url: url.trim(), commands: normaliseCommands(commands) } }));
      setSaved(true);
    } catch (e) {
      setError(errorText(e));
    }
  };
  const issue = async () => {
    setError(null);
    try {
      const r = await restRequest<{ signing_secret?: string }>("POST", idPath`/bots/${botId}/app/secret`);
      if (r?.signing_secret) setSecret(r.signing_secret);
      setHasSecret(true);
    } catch (e) {
      setError(errorText(e));
    }
  };
  const texts = Object.values(channels).filter((c) => c.kind === "text");
  return (
    <div className="bot-interactions">
      <h4>{T.app.commandsTitle}</h4>
      <label>
        Interaction URL
        <input type="url" value={url} placeholder="https://bot.example.com/interactions" onChange={(e) => setUrl(e.target.value)} />
      </label>
      <p className="hint">{T.app.interactionHint}</p>
      <p className="hint">{hasSecret ? T.app.hasSecret : T.app.noSecret}</p>
      <ConfirmButton label={hasSecret ? T.app.renewSecret : T.app.issueSecret} confirmLabel={T.app.secretArmed} onConfirm={() => void issue()} />
      {secret && <ShowOnceBox value={secret} hint={T.app.secretHint} />}
      {commands.map((c, i) => (
        <div className="command-block" key={i}>
          <input value={c.command} placeholder={T.app.commandPlaceholder} onChange={(e) => put(i, { command: e.target.value })} />
          <input value={c.description} placeholder={T.app.descPlaceholder} onChange={(e) => put(i, { description: e.target.value })} />
          <button type="button" onClick={() => setOpen(open === i ? null : i)}>
            {T.app.toggle(c.options.length, c.channel_ids.length)}
          </button>
          <button
            type="button"
            title={T.common.remove}
            onClick={() => {
              setCommands(commands.filter((_, j) => j !== i));
              setOpen(null);
            }}
          >
            ✕
          </button>
          {open === i && (
            <div className="command-detail">
              <OptionList options={c.options} nested={false} onChange={(options) => put(i, { options })} />
              {c.options.length === 0 && <input value={c.usage_hint ?? ""} placeholder={T.app.usage} onChange={(e) => put(i, { usage_hint: e.target.value })} />}
              <h5>{T.app.usableIn}</h5>
              <div className="chips">
                {c.channel_ids.map((id) => (
                  <span className="chip" key={id}>
                    #{channels[id]?.name ?? T.common.hiddenChannel}
                    <button type="button" onClick={() => put(i, { channel_ids: c.channel_ids.filter((x) => x !== id) })}>
                      ✕
                    </button>
                  </span>
                ))}
              </div>
              <select value="" onChange={(e) => e.target.value && put(i, { channel_ids: [...c.channel_ids, e.target.value] })}>
                <option value="">{c.channel_ids.length ? T.app.addChannel : T.app.allChannels}</option>
                {texts
                  .filter((ch) => !c.channel_ids.includes(ch.id))
                  .map((ch) => (
                    <option key={ch.id} value={ch.id}>
                      {ch.name}
                    </option>
                  ))}
              </select>
            </div>
          )}
        </div>
      ))}
      <div className="actions">
        <button
          type="button"
          disabled={commands.length >= kMaxCommands}
          onClick={() => {
            if (commands.length >= kMaxCommands) return;
            setCommands([...commands, newCommand()]);
            setOpen(commands.length);
          }}
        >
          {T.app.addCommand}
        </button>
        <button type="button" className="primary" onClick={() => void save()}>
          {T.app.saveCommands}
        </button>
      </div>
      {saved && <p className="ok-text">{T.common.saved}</p>}
      <ErrorLine text={error} />
    </div>
  );
}

function AppEditor({ app, onChange, onDeleted }: { app: App; onChange: (a: App) => void; onDeleted: () => void }) {
  const mine = useSession((s) => s.me?.permissions ?? 0);
  const channels = useSession((s) => s.channels);
  const [name, setName] = useState(app.bot.display_name);
  const [desc, setDesc] = useState(app.description ?? "");
  const [requested, setRequested] = useState(app.requested_permissions);
  const [intents, setIntents] = useState(app.intents);
  const [pickChannel, setPickChannel] = useState("");
  const [token, setToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const base = idPath`/apps/${app.bot.id}`;
  // One flag serialises the panel's actions; one started while another runs is ignored.
  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    setSaved(false);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const answer = async (p: Promise<App>) => onChange(await p);
  const save = () =>
    run(async () => {
      if (!isExactSet(requested)) throw new Error(T.common.unsafeSet);
      await answer(restRequest<App>("PATCH", base, { body: { display_name: name.trim(), description: desc.trim(), requested_permissions: requested, intents, avatar_url: app.bot.avatar_url ?? null } }));
      setSaved(true);
    });
  const status = appStatus(app);
  const pending = app.request === "pending";
  const showAsk = !pending && (!app.installed || requested !== app.granted_permissions);
  const dirty = requested !== app.requested_permissions;
  const granted = appPermissionList.filter((b) => hasPermission(app.granted_permissions, b)).map(permissionLabelOf);
  const admitted = app.channel_ids ?? [];
  const privateTexts = Object.values(channels).filter((c) => c.kind === "text" && c.is_private && !admitted.includes(c.id));
  return (
    <div className="app-editor">
      <label>
        {T.app.profileName}
        <input required maxLength={64} value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <label>
        {T.app.profileDesc}
        <textarea rows={2} maxLength={400} value={desc} onChange={(e) => setDesc(e.target.value)} />
      </label>
      <h5>{T.app.requestPerms}</h5>
      <PermissionBoxes value={requested} onChange={setRequested} />
      <h5>{T.app.intents}</h5>
      <div className="intent-boxes">
        {gatewayIntents.map((i) => (
          <label key={i.bit} title={i.desc}>
            <input type="checkbox" checked={(intents & i.bit) !== 0} onChange={(e) => setIntents(e.target.checked ? intents | i.bit : intents & ~i.bit)} /> {i.label}
          </label>
        ))}
      </div>
      <p className="hint">{T.app.intentHint}</p>
      <button type="button" className="primary" disabled={busy || !name.trim()} onClick={() => void save()}>
        {T.common.save}
      </button>
      {saved && <p className="ok-text">{T.common.saved}</p>}

      <h5>{T.app.install}</h5>
      <p>
        <span className={`app-status ${status.tone}`}>{status.label}</span>
      </p>
      <p className="hint">{app.installed ? T.app.granted + (granted.length ? granted.join(", ") : T.app.none) : T.app.beforeApproval}</p>
      {app.request === "rejected" && app.review_note && (
        <p className="hint">
          {T.app.rejectNote}
          {app.review_note}
        </p>
      )}
      {showAsk && (
        <button type="button" disabled={busy || dirty} title={dirty ? T.app.saveFirst : undefined} onClick={() => void run(() => answer(restRequest<App>("POST", `${base}/install-request`)))}>
          {app.installed ? T.app.askChange : app.request === "rejected" ? T.app.askAgain : T.app.askInstall}
        </button>
      )}
      {app.installed && hasPermission(mine, "MANAGE_APPS") && (
        <ConfirmButton className="danger" label={T.app.uninstall} confirmLabel={T.app.uninstallArmed} onConfirm={() => void run(() => answer(restRequest<App>("DELETE", `${base}/install`)))} />
      )}

      {app.installed && (
        <>
          <h5>{T.app.privateChannels}</h5>
          {admitted.length === 0 ? (
            <p className="hint">{T.app.noPrivate}</p>
          ) : (
            <div className="chips">
              {admitted.map((id) => (
                <span className="chip" key={id}>
                  #{channels[id]?.name ?? T.common.hiddenChannel}
                  <button type="button" title={T.app.removeFromChannel} onClick={() => void run(() => answer(restRequest<App>("DELETE", idPath`/apps/${app.bot.id}/channels/${id}`)))}>
                    ✕
                  </button>
                </span>
              ))}
            </div>
          )}
          {privateTexts.length > 0 && (
            <div className="row">
              <select value={pickChannel} onChange={(e) => setPickChannel(e.target.value)}>
                <option value="">{T.app.choosePrivate}</option>
                {privateTexts.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name}
                  </option>
                ))}
              </select>
              <button
                type="button"
                disabled={busy || !pickChannel}
                onClick={() =>
                  void run(async () => {
                    await answer(restRequest<App>("POST", `${base}/channels`, { body: { channel_id: pickChannel } }));
                    setPickChannel("");
                  })
                }
              >
                {T.app.addToChannel}
              </button>
            </div>
          )}
        </>
      )}

      <CommandEditor botId={app.bot.id} />

      <div className="danger-row">
        <ConfirmButton
          label={T.app.newToken}
          confirmLabel={T.app.newTokenArmed}
          onConfirm={() =>
            void run(async () => {
              const r = await restRequest<{ token?: string }>("POST", `${base}/token`);
              if (r?.token) setToken(r.token);
            })
          }
        />
        <ConfirmButton
          className="danger"
          label={T.app.deleteApp}
          confirmLabel={T.app.deleteArmed}
          onConfirm={() =>
            void run(async () => {
              await restRequest("DELETE", base);
              onDeleted();
            })
          }
        />
      </div>
      {token && <ShowOnceBox value={token} hint={T.app.newTokenHint} />}
      <ErrorLine text={error} />
    </div>
  );
}

export function AppsTab() {
  const mine = useSession((s) => s.me?.permissions ?? 0);
  const members = useSession((s) => s.members);
  const server = useSession((s) => s.serverUrl);
  const canCreate = hasPermission(mine, "CREATE_APPS");
  const canManage = hasPermission(mine, "MANAGE_APPS");
  const [apps, setApps] = useState<App[] | null>(null);
  const [open, setOpen] = useState<Id | null>(null);
  const [form, setForm] = useState({ display_name: "", username: "", description: "" });
  const [token, setToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    restRequest<App[]>("GET", "/apps").then(
      (l) => setApps(Array.isArray(l) ? l : []),
      (e: unknown) => setError(errorText(e)),
    );
  }, []);
  const replace = useCallback((a: App) => setApps((l) => (l ?? []).map((x) => (x.bot.id === a.bot.id ? a : x))), []);
  const create = async () => {
    setBusy(true);
    setError(null);
    const body: Record<string, unknown> = { username: form.username.trim(), display_name: form.display_name.trim() };
    if (form.description.trim()) body.description = form.description.trim();
    try {
      const r = await restRequest<{ token: string; app: App }>("POST", "/apps", { body });
      setToken(r.token);
      setForm({ display_name: "", username: "", description: "" });
      setApps((l) => [...(l ?? []), r.app]);
      setOpen(r.app.bot.id);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const pending = (apps ?? []).filter((a) => a.request === "pending");
  return (
    <div className="apps-tab">
      <p className="hint">
        {T.app.hintStart}
        {canCreate ? T.app.hintMine : T.app.hintAny}
        {T.app.hintEnd}
      </p>
      {canManage && pending.length > 0 && (
        <section className="reviews">
          <h4>{T.app.reviewCount(pending.length)}</h4>
          {pending.map((a) => (
            <ReviewCard key={a.bot.id} app={a} onDone={replace} />
          ))}
        </section>
      )}
      {canCreate && (
        <section className="app-create">
          <input maxLength={64} required placeholder={T.app.nameLabel} aria-label={T.app.nameLabel} value={form.display_name} onChange={(e) => setForm({ ...form, display_name: e.target.value })} />
          <input maxLength={32} required placeholder={T.app.idLabel} aria-label={T.app.idLabel} value={form.username} onChange={(e) => setForm({ ...form, username: e.target.value })} />
          <input maxLength={400} placeholder={T.app.descLabel} aria-label={T.app.descLabel} value={form.description} onChange={(e) => setForm({ ...form, description: e.target.value })} />
          <button type="button" className="primary" disabled={busy || !form.display_name.trim() || !form.username.trim()} onClick={() => void create()}>
            {T.app.create}
          </button>
          {token && (
            <>
              <ShowOnceBox value={token} hint={T.app.tokenHint} />
              <p className="hint">{T.app.sealedHint}</p>
              <pre className="sample">{sealedSample(server)}</pre>
            </>
          )}
        </section>
      )}
      <ErrorLine text={error} />
      {apps === null ? (
        !error && <p className="hint">{T.common.loading}</p>
      ) : apps.length === 0 ? (
        <p className="hint">{canCreate ? T.app.emptyMine : T.app.emptyAny}</p>
      ) : (
        <ul className="app-list">
          {apps.map((a) => {
            const s = appStatus(a);
            const owner = a.owner_id ? members[a.owner_id]?.user.display_name : undefined;
            return (
              <li key={a.bot.id} data-app={a.bot.id}>
                <div className="app-row">
                  <Avatar userId={a.bot.id} name={a.bot.display_name} picture={a.bot.avatar_url} size={28} />
                  <b>{a.bot.display_name}</b> <span className="hint">@{a.bot.username}</span> <span className={`app-status ${s.tone}`}>{s.label}</span>
                  {owner && <span className="hint"> · {owner}</span>}
                  <button type="button" onClick={() => setOpen(open === a.bot.id ? null : a.bot.id)}>
                    {open === a.bot.id ? T.common.close : T.app.open}
                  </button>
                </div>
                {open === a.bot.id && (
                  <AppEditor
                    app={a}
                    onChange={replace}
                    onDeleted={() => {
                      setApps((l) => (l ?? []).filter((x) => x.bot.id !== a.bot.id));
                      setOpen(null);
                    }}
                  />
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
