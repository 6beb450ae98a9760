// The channel's webhooks: incoming addresses (issued once) and outgoing HTTPS forwarding.
// Addresses and signing keys live only in this component's state and go with the dialog.
import { useCallback, useEffect, useState } from "react";
import { CommandBridge } from "../../bridge";
import { errorText, restRequest, useSession, type Id } from "../../state";
import { ConfirmButton, ErrorLine, ShowOnceBox, fullStamp } from "../../ui";
import { idPath, sampleCommand } from "./logic";
import { T } from "./texts";

interface Webhook {
  id: Id;
  channel_id: Id;
  name: string;
  created_by?: Id | null;
  created_at?: string;
  url?: string | null;
  pending_url?: boolean;
}

interface OutgoingHook {
  id: Id;
  name: string;
  origin: string;
  created_at?: string;
  last_attempt_at?: string | null;
  last_result?: string | null;
  signing_secret?: string;
}

const stamp = (t: string | null | undefined) => (t ? fullStamp(new Date(t)) : "");
const asList = <X,>(v: unknown): X[] => (Array.isArray(v) ? (v as X[]) : []);

function Incoming({ channelId }: { channelId: Id }) {
  const meId = useSession((s) => s.me?.user.id);
  const [list, setList] = useState<Webhook[]>([]);
  const [name, setName] = useState("");
  const [shown, setShown] = useState<Webhook | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const reload = useCallback(async () => setList(asList<Webhook>(await CommandBridge.listWebhooks(channelId))), [channelId]);
  useEffect(() => {
    CommandBridge.listWebhooks(channelId).then(
      (l) => setList(asList<Webhook>(l)),
      (e: unknown) => setError(errorText(e)),
    );
  }, [channelId]);
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      await reload();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const create = () =>
    run(async () => {
      const hook = (await CommandBridge.createWebhook(channelId, name.trim() || T.webhook.defaultName)) as Webhook;
      setShown(hook);
      setName("");
    });
  const activate = (id: Id) => run(async () => setShown((await restRequest<Webhook>("POST", idPath`/channels/${channelId}/webhooks/${id}/activate`)) ?? null));
  const sample = shown?.url ? sampleCommand(shown.url) : null;
  return (
    <div className="webhooks-in">
      <p className="hint">{T.webhook.incomingHint}</p>
      <div className="row">
        <input value={name} placeholder={T.webhook.namePlaceholder} onChange={(e) => setName(e.target.value)} />
        <button type="button" className="primary" disabled={busy} onClick={() => void create()}>
          <span aria-hidden="true">＋</span>
          {T.webhook.create}
        </button>
      </div>
      {shown?.url && (
        <>
          <ShowOnceBox value={shown.url} hint={T.webhook.urlHint(shown.name)} />
          {sample && <pre className="sample">{sample}</pre>}
        </>
      )}
      <ErrorLine text={error} />
      {list.length === 0 ? (
        <p className="hint">{T.webhook.empty}</p>
      ) : (
        <ul className="webhook-list">
          {list.map((h) => (
            <li key={h.id}>
              <b>{h.name}</b>{" "}
              <span className="hint">
                {stamp(h.created_at)}
                {T.webhook.created}
                {h.pending_url ? T.webhook.pending : ""}
              </span>
              {h.pending_url && h.created_by === meId && (
                <button type="button" disabled={busy} onClick={() => void activate(h.id)}>
                  {T.webhook.activate}
                </button>
              )}
              <ConfirmButton className="danger" label={T.common.remove} onConfirm={() => void run(async () => void (await CommandBridge.deleteWebhook(h.id)))} />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function Outgoing({ channelId }: { channelId: Id }) {
  const base = idPath`/channels/${channelId}/outgoing-webhooks`;
  const [list, setList] = useState<OutgoingHook[]>([]);
  const [name, setName] = useState("");
  const [url, setUrl] = useState("");
  const [consent, setConsent] = useState(false);
  const [secret, setSecret] = useState<{ id: Id; value: string } | null>(null);
  const [tests, setTests] = useState<Record<Id, string>>({});
  const [busy, setBusy] = useState(true);
  const [error, setError] = useState<string | null>(null);

  // One flag covers the list load and every action; an action during another is ignored.
  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
    }
    try {
      setList(asList<OutgoingHook>(await restRequest("GET", base)));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  useEffect(() => {
    let live = true;
    restRequest("GET", base)
      .then(
        (l) => live && setList(asList<OutgoingHook>(l)),
        (e: unknown) => live && setError(errorText(e)),
      )
      .finally(() => live && setBusy(false));
    return () => {
      live = false;
    };
  }, [base]);

  const start = () =>
    run(async () => {
      const hook = await restRequest<OutgoingHook>("POST", base, { body: { name: name.trim(), url: url.trim() } });
      if (hook?.signing_secret) setSecret({ id: hook.id, value: hook.signing_secret });
      setName("");
      setUrl("");
      setConsent(false);
    });
  const test = (id: Id) =>
    run(async () => {
      const r = await restRequest<{ result?: string }>("POST", idPath`/channels/${channelId}/outgoing-webhooks/${id}/test`);
      setTests((t) => ({ ...t, [id]: T.webhook.testResult(String(r?.result ?? "")) }));
    });
  const remove = (id: Id) =>
    run(async () => {
      await restRequest("DELETE", idPath`/channels/${channelId}/outgoing-webhooks/${id}`);
      setSecret((s) => (s?.id === id ? null : s));
    });

  return (
    <div className="webhooks-out">
      <p className="hint">{T.webhook.outgoingHint}</p>
      <label>
        {T.webhook.outName}
        <input value={name} maxLength={64} placeholder={T.webhook.outNamePlaceholder} onChange={(e) => setName(e.target.value)} />
      </label>
      <label>
        {T.webhook.outUrl}
        <input
          type="url"
          value={url}
          maxLength={4096}
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          placeholder="https://hooks.example.com/kelvo"
          onChange={(e) => {
            setUrl(e.target.value);
            setConsent(false);
          }}
        />
      </label>
      <label>
        <input type="checkbox" checked={consent} onChange={(e) => setConsent(e.target.checked)} /> {T.webhook.consent}
      </label>
      <div className="row">
        <button type="button" className="primary" disabled={busy || !name.trim() || !url.trim() || !consent} onClick={() => void start()}>
          {T.webhook.start}
        </button>
        <span className="hint">{T.webhook.notice}</span>
      </div>
      {secret && <ShowOnceBox value={secret.value} hint={T.webhook.secretHint} />}
      <ErrorLine text={error} />
      <div className="row">
        <h4>{T.webhook.registered}</h4>
        <button type="button" disabled={busy} onClick={() => void run(async () => undefined)}>
          {T.common.refresh}
        </button>
      </div>
      {list.length === 0 ? (
        <p className="hint">{T.webhook.outEmpty}</p>
      ) : (
        <ul className="webhook-list">
          {list.map((h) => (
            <li key={h.id}>
              <b>{h.name}</b>
              <p className="hint">
                {h.origin} · {stamp(h.created_at)}
                {T.webhook.registeredAt}
              </p>
              <p className="hint">{h.last_attempt_at ? T.webhook.lastSent(stamp(h.last_attempt_at), String(h.last_result ?? "")) : T.webhook.neverSent}</p>
              <button type="button" title={T.webhook.testTitle} disabled={busy} onClick={() => void test(h.id)}>
                {T.webhook.test}
              </button>
              {tests[h.id] && <span className="hint">{tests[h.id]}</span>}
              <ConfirmButton className="danger" label={T.common.remove} confirmLabel={T.webhook.outDeleteArmed} onConfirm={() => void remove(h.id)} />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function WebhooksTab({ channelId }: { channelId: Id }) {
  const kind = useSession((s) => s.channels[channelId]?.kind);
  const [side, setSide] = useState<"in" | "out">("in");
  if (kind !== "text") return <Incoming channelId={channelId} />;
  return (
    <div className="webhooks">
      <div className="tabs" role="tablist" aria-label={T.webhook.direction}>
        <button type="button" role="tab" aria-selected={side === "in"} className={side === "in" ? "active" : ""} onClick={() => setSide("in")}>
          {T.webhook.incomingTab}
        </button>
        <button type="button" role="tab" aria-selected={side === "out"} className={side === "out" ? "active" : ""} onClick={() => setSide("out")}>
          {T.webhook.outgoingTab}
        </button>
      </div>
      {/* Both parts stay mounted, so a shown address survives switching. */}
      <div hidden={side !== "in"}>
        <Incoming channelId={channelId} />
      </div>
      <div hidden={side !== "out"}>
        <Outgoing channelId={channelId} />
      </div>
    </div>
  );
}
