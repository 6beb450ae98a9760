// Repository integrations of a text channel (connections, subscriptions, the approval state
// of a server's origin) and the administrators' approval queue. Tokens and passwords stay in
// the form's state and are cleared once sent.
import { useCallback, useEffect, useRef, useState } from "react";
import { openUrl } from "../../bridge";
import { errorText, restRequest, type Id } from "../../state";
import { ConfirmButton, ErrorLine, fullStamp } from "../../ui";
import { checkServerUrl, idPath, isLoopbackHook, isUuid, isWebUrl, pollMinutes } from "./logic";
import { T } from "./texts";

type Provider = "gitlab" | "github" | "svn";
const kProviders: Provider[] = ["gitlab", "github", "svn"];
const providerName = (p: string) => (p === "gitlab" ? "GitLab" : p === "github" ? "GitHub" : p === "svn" ? "SVN" : p);
const kEvents = ["push", "merge_request", "pipeline", "tag", "issue", "comment"] as const;
const kStartEvents = kEvents.filter((e) => e !== "comment");

export const kCheckDelayMs = 350;
export const kPendingPollMs = 10_000;
export const kQueueReloadMs = 30_000;

export function eventLabel(event: string, provider: string): string {
  if (event === "merge_request") return provider === "github" ? "PR" : "MR";
  if (event === "pipeline") return provider === "github" ? "Actions 실패·복구" : "파이프라인 실패·복구";
  return T.integ.events[event] ?? event;
}

interface Connection {
  id: Id;
  provider: Provider;
  base_url: string;
  account?: string | null;
  created_at?: string;
}

interface Subscription {
  id: Id;
  connection_id: Id;
  provider: Provider;
  path: string;
  web_url?: string | null;
  events: string[];
  branch?: string | null;
  last_event_at?: string | null;
  last_checked_at?: string | null;
  last_revision?: string | number | null;
  last_error?: string | null;
}

interface Integrations {
  can_manage: boolean;
  svn_poll_secs?: number;
  hook_base_url?: string | null;
  connections: Connection[];
  subscriptions: Subscription[];
}

interface Approval {
  id?: Id;
  origin?: string;
  provider?: string;
  status: string;
  reason?: string | null;
  channel?: string | null;
  requester?: string | null;
  created_at?: string;
  reviewer?: string | null;
  reviewed_at?: string | null;
  private_ip?: string | null;
}

const stamp = (t: string | null | undefined) => (t ? fullStamp(new Date(t)) : "");

function SubscriptionForm({ channelId, connection, sub, onDone }: { channelId: Id; connection: Connection; sub?: Subscription; onDone: () => void }) {
  const svn = connection.provider === "svn";
  const [project, setProject] = useState("");
  const [events, setEvents] = useState<string[]>(sub?.events ?? (svn ? ["commit"] : [...kStartEvents]));
  const [branch, setBranch] = useState(sub?.branch ?? "");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async () => {
    setBusy(true);
    setError(null);
    const body = { events: svn ? ["commit"] : events, branch: branch.trim() || null };
    try {
      if (sub) await restRequest("PATCH", idPath`/channels/${channelId}/integrations/subscriptions/${sub.id}`, { body });
      else await restRequest("POST", idPath`/channels/${channelId}/integrations/subscriptions`, { body: { connection_id: connection.id, project: project.trim(), ...body } });
      onDone();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const disabled = busy || (!svn && events.length === 0) || (!sub && !svn && !project.trim());
  return (
    <div className="integ-form">
      {!sub && (
        <label>
          {T.integ.project[connection.provider]}
          <input value={project} placeholder={T.integ.projectPlaceholder[connection.provider]} onChange={(e) => setProject(e.target.value)} />
        </label>
      )}
      {!svn && (
        <div className="chips">
          {kEvents.map((ev) => (
            <label key={ev} className={events.includes(ev) ? "chip active" : "chip"}>
              <input type="checkbox" checked={events.includes(ev)} onChange={() => setEvents(events.includes(ev) ? events.filter((x) => x !== ev) : [...events, ev])} />
              {eventLabel(ev, connection.provider)}
            </label>
          ))}
        </div>
      )}
      <label>
        {svn ? T.integ.pathFilter : T.integ.branchLabel}
        <input value={branch} placeholder={svn ? T.integ.pathFilterPlaceholder : T.integ.branchPlaceholder} onChange={(e) => setBranch(e.target.value)} />
      </label>
      <button type="button" className="primary" disabled={disabled} onClick={() => void submit()}>
        {busy ? T.integ.checking : sub ? T.common.save : svn ? T.integ.watchButton : T.integ.subscribeButton}
      </button>
      <ErrorLine text={error} />
    </div>
  );
}

function approvalText(a: Approval): string {
  switch (a.status) {
    case "approved":
      return T.integ.approved;
    case "pending":
      return T.integ.pending;
    case "rejected":
      return T.integ.rejected;
    case "revoked":
      return T.integ.revoked;
    default:
      return T.integ.unknown;
  }
}

function ConnectionForm({ channelId, provider, onCancel, onConnected }: { channelId: Id; provider: Provider; onCancel: () => void; onConnected: (c: Connection) => void }) {
  const svn = provider === "svn";
  const [address, setAddress] = useState("");
  const [answer, setAnswer] = useState<{ for: string; approval: Approval } | null>(null);
  const [asking, setAsking] = useState(false);
  const [checkFailed, setCheckFailed] = useState(false);
  const [token, setToken] = useState("");
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const [revisionUrl, setRevisionUrl] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const checked = address.trim() ? checkServerUrl(address) : null;
  const origin = checked?.ok ? checked.origin : !address.trim() && !svn ? "" : null;
  // An answer counts only for the origin it was asked for.
  const approval = answer && answer.for === origin ? answer.approval : null;

  const ask = useCallback(
    async (base: string) => {
      setAsking(true);
      try {
        const a = await restRequest<Approval>("POST", idPath`/channels/${channelId}/integrations/server`, { body: { provider, base_url: base } });
        setAnswer({ for: base, approval: a });
        setCheckFailed(false);
        return a;
      } catch (e) {
        setCheckFailed(true);
        setError(errorText(e));
        return null;
      } finally {
        setAsking(false);
      }
    },
    [channelId, provider],
  );

  // The state is asked 350 ms after the last edit, and again every 10 s while pending.
  useEffect(() => {
    if (origin === null) return;
    let live = true;
    const schedule = (ms: number) => {
      timer.current = setTimeout(() => {
        void ask(origin).then((a) => {
          if (live && a?.status === "pending") schedule(kPendingPollMs);
        });
      }, ms);
    };
    schedule(kCheckDelayMs);
    return () => {
      live = false;
      if (timer.current) clearTimeout(timer.current);
    };
  }, [origin, ask]);

  const connect = async () => {
    if (origin === null) return;
    setBusy(true);
    setError(null);
    const body = svn
      ? { provider, base_url: origin, token: null, username: username.trim() || null, password: password || null, revision_url: revisionUrl.trim() || null }
      : { provider, base_url: origin || null, token: token || null, username: null, password: null, revision_url: null };
    try {
      const c = await restRequest<Connection>("POST", idPath`/channels/${channelId}/integrations/connections`, { body });
      setToken("");
      setPassword("");
      onConnected(c);
    } catch (e) {
      setToken("");
      setPassword("");
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const requestApproval = async () => {
    if (origin === null) return;
    setBusy(true);
    setError(null);
    try {
      await restRequest("POST", idPath`/channels/${channelId}/integrations/server-requests`, { body: { provider, base_url: origin } });
      await ask(origin);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const status = approval?.status;
  return (
    <div className="integ-form">
      <h4>{svn ? T.integ.svnConnect : T.integ.connectLabel(providerName(provider))}</h4>
      <label>
        {svn ? T.integ.repoUrl : T.integ.serverUrl}
        <input type="url" value={address} autoComplete="off" spellCheck={false} onChange={(e) => setAddress(e.target.value)} />
      </label>
      {svn && !address.trim() && <p className="hint">{T.integ.svnNeedsUrl}</p>}
      {checked && !checked.ok && <ErrorLine text={checked.error} />}
      {origin !== null && (
        <div className="integ-approval">
          {asking && !approval ? (
            <p className="hint">{T.integ.asking}</p>
          ) : approval ? (
            <>
              <p>
                <b>{approval.origin ?? origin}</b> {approvalText(approval)}
                {(status === "rejected" || status === "revoked") && approval.reason ? ` ${approval.reason}` : ""}
              </p>
              <p className="hint">{T.integ.scope}</p>
            </>
          ) : null}
        </div>
      )}
      {status === "approved" && !svn && (
        <label>
          {T.integ.token}
          <input type="password" value={token} placeholder={T.integ.tokenPlaceholder} autoComplete="off" onChange={(e) => setToken(e.target.value)} />
          <span className="hint">{provider === "gitlab" ? T.integ.gitlabHelp : T.integ.githubHelp}</span>
        </label>
      )}
      {status === "approved" && svn && (
        <>
          <label>
            {T.integ.svnUser}
            <input value={username} autoComplete="off" onChange={(e) => setUsername(e.target.value)} />
          </label>
          <label>
            {T.integ.svnPassword}
            <input type="password" value={password} autoComplete="off" onChange={(e) => setPassword(e.target.value)} />
          </label>
          <label>
            {T.integ.revisionUrl}
            <input value={revisionUrl} onChange={(e) => setRevisionUrl(e.target.value)} />
          </label>
        </>
      )}
      <div className="actions">
        <button type="button" onClick={onCancel}>
          {T.common.cancel}
        </button>
        {status === "approved" && (
          <button type="button" className="primary" disabled={busy || (!svn && !token)} onClick={() => void connect()}>
            {busy ? T.integ.checking : T.integ.connect}
          </button>
        )}
        {approval && status !== "approved" && status !== "pending" && (
          <button type="button" disabled={busy} onClick={() => void requestApproval()}>
            {busy ? T.integ.requesting : status === "unknown" || !status ? T.integ.requestApproval : T.integ.requestAgain}
          </button>
        )}
        {origin !== null && (status === "pending" || checkFailed) && (
          <button type="button" disabled={asking} onClick={() => void ask(origin)}>
            {T.integ.refreshState}
          </button>
        )}
      </div>
      <ErrorLine text={error} />
    </div>
  );
}

function SubscriptionRow({ channelId, sub, manage, reload }: { channelId: Id; sub: Subscription; manage: boolean; reload: () => void }) {
  const svn = sub.provider === "svn";
  const [editing, setEditing] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const act = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      reload();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const subPath = idPath`/channels/${channelId}/integrations/subscriptions/${sub.id}`;
  const webUrl = sub.web_url;
  return (
    <li className="integ-sub">
      <div>
        <b>{svn && !sub.path ? T.integ.svnRoot : sub.path}</b>{" "}
        {isWebUrl(webUrl) && (
          <a
            href={webUrl}
            onClick={(e) => {
              e.preventDefault();
              void openUrl(webUrl);
            }}
          >
            ↗
          </a>
        )}
      </div>
      <p className="hint">
        {(sub.events ?? []).map((e) => eventLabel(e, sub.provider)).join(", ")}
        {sub.branch ? T.integ.branch(svn, sub.branch) : ""}
      </p>
      {sub.last_error ? (
        <p className="error-text">{sub.last_error}</p>
      ) : svn ? (
        <p className="hint">{sub.last_checked_at ? T.integ.checkedTo(String(sub.last_revision ?? "?"), stamp(sub.last_checked_at)) : T.integ.notChecked}</p>
      ) : (
        <p className="hint">{sub.last_event_at ? T.integ.lastNews(stamp(sub.last_event_at)) : T.integ.noNews}</p>
      )}
      {manage && (
        <div className="actions">
          {svn && (
            <button type="button" disabled={busy} onClick={() => void act(() => restRequest("POST", `${subPath}/check`))}>
              {busy ? T.integ.checking : T.integ.checkNow}
            </button>
          )}
          <button type="button" onClick={() => setEditing(!editing)}>
            {editing ? T.common.close : T.integ.settings}
          </button>
          <ConfirmButton className="danger" label={T.integ.endSub} onConfirm={() => void act(() => restRequest("DELETE", subPath))} />
        </div>
      )}
      {editing && (
        <SubscriptionForm
          channelId={channelId}
          connection={{ id: sub.connection_id, provider: sub.provider, base_url: "" }}
          sub={sub}
          onDone={() => {
            setEditing(false);
            reload();
          }}
        />
      )}
      <ErrorLine text={error} />
    </li>
  );
}

export function IntegrationsTab({ channelId }: { channelId: Id }) {
  const [data, setData] = useState<Integrations | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [adding, setAdding] = useState<Provider | null>(null);
  const [subscribing, setSubscribing] = useState<Id | null>(null);
  const reload = useCallback(() => {
    restRequest<Integrations>("GET", idPath`/channels/${channelId}/integrations`).then(
      (d) => {
        setData(d);
        setError(null);
      },
      (e: unknown) => setError(errorText(e)),
    );
  }, [channelId]);
  useEffect(reload, [reload]);
  if (!data) return error ? <ErrorLine text={error} /> : <p className="hint">{T.common.loading}</p>;
  const manage = !!data.can_manage;
  const connections = data.connections ?? [];
  const subs = data.subscriptions ?? [];
  const hosted = connections.some((c) => c.provider !== "svn");
  return (
    <div className="integrations">
      <p className="hint">{T.integ.hint(pollMinutes(data.svn_poll_secs))}</p>
      {hosted && isLoopbackHook(data.hook_base_url) && <p className="warning">{T.integ.loopback(data.hook_base_url ?? "")}</p>}
      {connections.length === 0 && <p className="hint">{T.integ.none}</p>}
      {connections.map((c) => {
        const mine = subs.filter((s) => s.connection_id === c.id);
        const svn = c.provider === "svn";
        return (
          <section className="integ-conn" key={c.id}>
            <header>
              <span className="tag">{providerName(c.provider)}</span> {c.base_url} {c.account ?? ""}{" "}
              <span className="hint">
                {stamp(c.created_at)}
                {T.integ.connected}
              </span>
              {manage && (
                <>
                  <button type="button" onClick={() => setSubscribing(subscribing === c.id ? null : c.id)}>
                    {svn ? T.integ.watch : T.integ.subscribe}
                  </button>
                  <ConfirmButton
                    className="danger"
                    label={T.integ.deleteConn}
                    confirmLabel={T.integ.deleteConnArmed(mine.length)}
                    onConfirm={() => {
                      restRequest("DELETE", idPath`/channels/${channelId}/integrations/connections/${c.id}`).then(reload, (e: unknown) => setError(errorText(e)));
                    }}
                  />
                </>
              )}
            </header>
            {subscribing === c.id && (
              <SubscriptionForm
                channelId={channelId}
                connection={c}
                onDone={() => {
                  setSubscribing(null);
                  reload();
                }}
              />
            )}
            {mine.length === 0 ? (
              <p className="hint">{T.integ.noSubs(svn)}</p>
            ) : (
              <ul>
                {mine.map((s) => (
                  <SubscriptionRow key={s.id} channelId={channelId} sub={s} manage={manage} reload={reload} />
                ))}
              </ul>
            )}
          </section>
        );
      })}
      {manage ? (
        <div className="actions">
          {kProviders.map((p) => (
            <button type="button" key={p} onClick={() => setAdding(p)}>
              <span aria-hidden="true">＋</span>
              {p === "svn" ? T.integ.svnConnect : T.integ.connectLabel(providerName(p))}
            </button>
          ))}
        </div>
      ) : (
        <p className="hint">{T.integ.notManager}</p>
      )}
      {adding && (
        <ConnectionForm
          key={adding}
          channelId={channelId}
          provider={adding}
          onCancel={() => setAdding(null)}
          onConnected={(c) => {
            setAdding(null);
            reload();
            if (isUuid(c?.id)) setSubscribing(c.id);
          }}
        />
      )}
      <ErrorLine text={error} />
    </div>
  );
}

type QueueFilter = "pending" | "approved" | "closed";
type Action = "approve" | "reject" | "revoke";
const actionLabel = (a: Action) => (a === "approve" ? T.integ.approve : a === "reject" ? T.integ.reject : T.integ.revoke);

function ReviewAction({ entry, action, onDone, onCancel }: { entry: Approval; action: Action; onDone: () => void; onCancel: () => void }) {
  const [ip, setIp] = useState("");
  const [reason, setReason] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const send = async () => {
    if (!isUuid(entry.id)) return;
    setBusy(true);
    setError(null);
    const body = action === "approve" ? { action, private_ip: ip.trim() || null } : { action, reason: reason.trim() || null };
    try {
      await restRequest("PATCH", idPath`/admin/scm-requests/${entry.id}`, { body });
      onDone();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="review-action">
      {action === "approve" && (
        <>
          <p className="warning">{T.integ.approveWarn}</p>
          <label>
            {T.integ.privateIpLabel}
            <input value={ip} placeholder={T.integ.privateIpPlaceholder} onChange={(e) => setIp(e.target.value)} />
          </label>
        </>
      )}
      {action === "revoke" && <p className="warning">{T.integ.revokeWarn}</p>}
      {action !== "approve" && (
        <label>
          {T.integ.reason(actionLabel(action))}
          <input value={reason} maxLength={300} onChange={(e) => setReason(e.target.value)} />
        </label>
      )}
      <button type="button" disabled={busy} onClick={onCancel}>
        {T.common.cancel}
      </button>
      <button type="button" className={action === "approve" ? "primary" : "danger"} disabled={busy} onClick={() => void send()}>
        {busy ? T.integ.working : T.integ.confirm(actionLabel(action))}
      </button>
      <ErrorLine text={error} />
    </div>
  );
}

/** The administrators' queue of server approvals ("저장소 승인" tab). */
export function ScmApprovalQueue() {
  const [list, setList] = useState<Approval[] | null>(null);
  const [filter, setFilter] = useState<QueueFilter>("pending");
  const [open, setOpen] = useState<{ id: Id; action: Action } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const load = useCallback(() => {
    restRequest<Approval[]>("GET", "/admin/scm-requests").then(
      (l) => {
        setList(Array.isArray(l) ? l : []);
        setError(null);
      },
      (e: unknown) => setError(errorText(e)),
    );
  }, []);
  useEffect(() => {
    load();
    const t = setInterval(load, kQueueReloadMs);
    return () => clearInterval(t);
  }, [load]);
  const pending = (list ?? []).filter((a) => a.status === "pending");
  const shown = (list ?? []).filter((a) => (filter === "pending" ? a.status === "pending" : filter === "approved" ? a.status === "approved" : a.status === "rejected" || a.status === "revoked"));
  return (
    <div className="scm-queue">
      <div className="row">
        <select aria-label={T.integ.queueLabel} value={filter} onChange={(e) => setFilter(e.target.value as QueueFilter)}>
          <option value="pending">{T.integ.queuePending(pending.length)}</option>
          <option value="approved">{T.integ.queueApproved}</option>
          <option value="closed">{T.integ.queueClosed}</option>
        </select>
        <button type="button" onClick={load}>
          {T.common.refresh}
        </button>
      </div>
      <p className="hint">{T.integ.queueHint}</p>
      <ErrorLine text={error} />
      {list === null ? (
        !error && <p className="hint">{T.common.loading}</p>
      ) : shown.length === 0 ? (
        <p className="hint">{T.integ.queueEmpty}</p>
      ) : (
        <ul>
          {shown.map((a) => (
            <li key={a.id ?? a.origin} className="scm-entry">
              <b>{a.origin}</b> <span className="tag">{T.integ.status[a.status] ?? a.status}</span>
              <p className="hint">
                {providerName(a.provider ?? "")} · {a.channel ? `#${a.channel}` : T.integ.deletedChannel} · {a.requester ?? T.integ.deletedUser} · {stamp(a.created_at)}
                {T.integ.requested}
              </p>
              {a.reviewed_at && (
                <p className="hint">
                  {a.reviewer ?? T.integ.deletedUser} · {stamp(a.reviewed_at)}
                  {T.integ.handled}
                  {a.reason ?? ""}
                </p>
              )}
              {a.private_ip && (
                <p className="hint">
                  {T.integ.privateIp}
                  {a.private_ip}
                </p>
              )}
              {a.status === "pending" && (
                <>
                  <button type="button" onClick={() => a.id && setOpen({ id: a.id, action: "reject" })}>
                    {T.integ.reject}
                  </button>
                  <button type="button" className="primary" onClick={() => a.id && setOpen({ id: a.id, action: "approve" })}>
                    {T.integ.approve}
                  </button>
                </>
              )}
              {a.status === "approved" && (
                <button type="button" className="danger" onClick={() => a.id && setOpen({ id: a.id, action: "revoke" })}>
                  {T.integ.revoke}
                </button>
              )}
              {open && open.id === a.id && (
                <ReviewAction
                  entry={a}
                  action={open.action}
                  onCancel={() => setOpen(null)}
                  onDone={() => {
                    setOpen(null);
                    load();
                  }}
                />
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
