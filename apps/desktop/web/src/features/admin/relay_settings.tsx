// "서버 설정": how peer-to-peer files may go through the server, and the current usage.
import { useEffect, useRef, useState } from "react";
import { errorText, restRequest } from "../../state";
import { ErrorLine, useRunner } from "../../ui";
import { kFieldRange, readableBytes, relayValue, sameSettings, settingsOf, type RelayField, type RelayMode, type RelaySettings, type RelayStatus } from "./relay";

export const kRelayPollMs = 5_000;

const kModes: { mode: RelayMode; icon: string; label: string; desc: string }[] = [
  { mode: "auto", icon: "⇄", label: "자동 (권장)", desc: "먼저 PC끼리 직접 연결하고, 몇 초 안에 안 되면 서버를 거쳐 보냅니다." },
  { mode: "always", icon: "☁", label: "항상 서버 경유", desc: "PC 사이 연결이 막힌 망에서 직접 연결 시도를 건너뜁니다." },
  { mode: "off", icon: "✕", label: "사용 안 함", desc: "서버 회선을 쓰지 않습니다. 직접 연결이 안 되면 전송이 실패합니다." },
];

const kFields: { field: RelayField; label: string; unit: string; hint: string }[] = [
  { field: "max_file_mb", label: "파일 크기 한도", unit: "MB", hint: "0이면 제한 없음. 더 큰 파일은 직접 연결로만 보냅니다." },
  { field: "max_concurrent", label: "동시 전송 수", unit: "건", hint: `서버를 거치는 전송을 한 번에 몇 건까지 (1~${kFieldRange.max_concurrent[1]}).` },
  { field: "max_total_mbps", label: "전체 속도 한도", unit: "MB/s", hint: "0이면 제한 없음. 서버를 거치는 전송이 모두 함께 나눠 씁니다." },
];

const since = new Intl.DateTimeFormat("ko-KR", { month: "long", day: "numeric", hour: "numeric", minute: "2-digit" });

export function RelaySettingsTab() {
  const [status, setStatus] = useState<RelayStatus | null>(null);
  const [edit, setEdit] = useState<RelaySettings | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  // Until the user edits, the copy follows every answer, so another admin's change is no edit.
  const edited = useRef(false);
  const { busy, error, run } = useRunner();

  useEffect(() => {
    let live = true;
    const load = () =>
      restRequest<RelayStatus>("GET", "/admin/settings/p2p-relay").then(
        (s) => {
          if (!live || !s) return;
          setStatus(s);
          setLoadError(null);
          if (!edited.current) setEdit(settingsOf(s));
        },
        (e: unknown) => live && setLoadError(errorText(e)),
      );
    void load();
    const timer = setInterval(() => void load(), kRelayPollMs);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);

  if (!status || !edit) return loadError ? <ErrorLine text={loadError} /> : <p className="muted">불러오는 중…</p>;
  const change = (next: RelaySettings) => {
    edited.current = true;
    setSaved(false);
    setEdit(next);
  };
  const dirty = !sameSettings(edit, status);
  return (
    <section className="server-settings">
      <h3>P2P 파일 전송 · 서버 경유</h3>
      <p className="note">
        <span aria-hidden="true">🔒</span> P2P 파일은 어느 경로로 가든 <b>종단 간 암호화</b>
        됩니다. 직접 연결은 WebRTC(DTLS)로, 서버 경유는 두 앱이 전송마다 새로 만든 키(X25519 + AES-256-GCM)로 암호화하므로 서버는 내용을 볼 수 없고 저장하지도 않습니다.
      </p>
      <p className="hint">PC끼리 직접 연결이 안 되는 망(지사, 방화벽, UDP 차단)에서는 서버가 데이터를 넘겨줍니다. 이때 서버 회선을 쓰므로 아래에서 사용량을 제한할 수 있습니다. 바꾼 설정은 접속 중인 앱에 바로 적용됩니다.</p>
      <div role="radiogroup" aria-label="서버 경유 전송" className="mode-cards">
        {kModes.map((m) => (
          <label key={m.mode} className={["mode-card", edit.mode === m.mode ? "active" : ""].join(" ").trim()}>
            <input type="radio" name="relay-mode" checked={edit.mode === m.mode} onChange={() => change({ ...edit, mode: m.mode })} />
            <span aria-hidden="true">{m.icon}</span> <b>{m.label}</b>
            <span className="hint">{m.desc}</span>
          </label>
        ))}
      </div>
      {kFields.map((f) => (
        <label key={f.field} className="number-field">
          {f.label}
          <input type="number" min={kFieldRange[f.field][0]} max={kFieldRange[f.field][1]} disabled={edit.mode === "off"} value={edit[f.field]} onChange={(e) => change({ ...edit, [f.field]: relayValue(f.field, e.target.value) })} />
          {f.unit}
          <span className="hint">{f.hint}</span>
        </label>
      ))}
      <p className="usage">
        지금 서버 경유 중 <b>{status.active ?? 0}</b>건 · {status.since ? since.format(new Date(status.since)) : ""} 서버 시작 후 {(status.transfers ?? 0).toLocaleString("ko-KR")}건, {readableBytes(status.bytes ?? 0)}
      </p>
      <ErrorLine text={error ?? loadError} />
      {saved && <p className="notice">저장했습니다.</p>}
      <footer>
        <button type="button" disabled={!dirty || busy} onClick={() => {
            edited.current = false;
            setSaved(false);
            setEdit(settingsOf(status));
          }}>
          되돌리기
        </button>
        <button
          type="button"
          className="primary"
          disabled={!dirty || busy}
          onClick={() =>
            void run(async () => {
              const answer = await restRequest<RelayStatus>("PUT", "/admin/settings/p2p-relay", { body: edit });
              if (answer) {
                setStatus(answer);
                setEdit(settingsOf(answer));
              }
              edited.current = false;
              setSaved(true);
            })
          }
        >
          저장
        </button>
      </footer>
    </section>
  );
}
