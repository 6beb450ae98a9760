// "개인 MCP 연결": issue, replace and withdraw this sign-in's key; revoke keys of other sign-ins.
// The issued key lives only in this dialog's state: closing the dialog loses it.
import { useCallback, useEffect, useState } from "react";
import { errorText, hasPermission, path, restRequest, useSession } from "../../state";
import { ConfirmButton, fullStamp, Modal, ShowOnceBox } from "../../ui";
import { addCommand, clientLabel, mcpEndpoint, scopeLabel, type McpKey, type McpStatus } from "./mcp";

const kLoadFailed = "MCP 설정을 불러올 수 없습니다. 서버 버전과 연결을 확인하세요.";
const stamp = (t: string | null | undefined) => (t ? fullStamp(new Date(t)) : "");

export function McpDialog({ onClose }: { onClose: () => void }) {
  const me = useSession((s) => s.me);
  const serverUrl = useSession((s) => s.serverUrl);
  const isAdmin = hasPermission(me?.permissions, "ADMINISTRATOR");
  const [status, setStatus] = useState<McpStatus | null>(null);
  const [integrations, setIntegrations] = useState(false);
  const [admin, setAdmin] = useState(false);
  const [token, setToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const endpoint = mcpEndpoint(serverUrl);

  const read = useCallback(async (initial: boolean) => {
    try {
      const s = await restRequest<McpStatus>("GET", "/users/@me/mcp");
      setStatus(s);
      if (initial) {
        setIntegrations(Boolean(s.integrations || s.admin));
        setAdmin(Boolean(s.admin) && isAdmin);
      }
    } catch {
      if (initial) setError(kLoadFailed);
    }
  }, [isAdmin]);
  useEffect(() => {
    void Promise.resolve(true).then(read);
  }, [read]);

  const act = async (work: () => Promise<void>, failure?: (e: unknown) => string) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(failure ? failure(e) : errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const issue = () =>
    act(async () => {
      const answer = await restRequest<{ token?: unknown }>("POST", "/users/@me/mcp", { query: { integrations, admin: admin && isAdmin } });
      const key = answer && typeof answer.token === "string" ? answer.token : null;
      if (!key) throw new Error("키를 발급하지 못했습니다: 서버 응답에 키가 없습니다.");
      setToken(key);
      setStatus((s) => (s ? { ...s, enabled: true, admin: admin && isAdmin, integrations: integrations || (admin && isAdmin) } : s));
      await read(false);
    });
  const withdraw = () =>
    act(async () => {
      await restRequest("DELETE", "/users/@me/mcp");
      setToken(null);
      setIntegrations(false);
      setAdmin(false);
      await read(false);
    });
  const revoke = (k: McpKey) =>
    act(
      async () => {
        try {
          await restRequest("DELETE", path`/users/@me/mcp/${k.id}`);
        } finally {
          await read(false);
        }
      },
      (e) => (errorText(e).includes("not found") ? "이미 폐기되었거나 다시 발급된 키입니다. 목록을 새로 불러왔습니다." : errorText(e)),
    );

  const others = (status?.keys ?? []).filter((k) => !k.current);
  let line: string;
  if (busy) line = "처리 중…";
  else if (!status) line = "연결 상태 확인 중…";
  else if (status.enabled) line = `이 로그인의 키 · ${scopeLabel(status)}. 재발급하면 기존 키는 즉시 해제됩니다.`;
  else line = others.length > 0 ? `이 로그인에 발급된 키는 없습니다. 다른 로그인에서 발급한 키 ${others.length}개는 아래에 있습니다.` : "이 계정에 발급된 키가 없습니다.";
  const locked = !status || busy;
  return (
    <Modal title="개인 MCP 연결" onClose={onClose} className="mcp-modal">
      <p>
        {me?.user.display_name} (@{me?.user.username})
      </p>
      <p>이 키를 가진 외부 AI는 내가 볼 수 있는 채널과 DM을 검색하고, 내 이름으로 메시지와 답글을 보낼 수 있습니다.</p>
      <p className="hint">신뢰하는 클라이언트에서만 사용하고 전송 전 승인 기능을 켜세요. 이 로그인 세션이 만료되거나 서버에서 로그아웃되면 키도 비활성화됩니다.</p>
      <label>
        <input type="checkbox" checked={integrations || admin} disabled={locked || admin} onChange={(e) => setIntegrations(e.target.checked)} />
        웹훅·저장소 연동 관리 허용
      </label>
      <p className="hint">선택하면 내 채널 권한에 따라 웹훅, 저장소 연결, 구독을 조회·추가·변경·삭제할 수 있습니다. 이 설정은 새로 발급하는 키에 적용됩니다.</p>
      {isAdmin && (
        <>
          <label>
            <input type="checkbox" checked={admin} disabled={locked} onChange={(e) => setAdmin(e.target.checked)} />
            워크스페이스 관리 허용 (연동 관리 포함)
          </label>
          <p className="hint">외부 AI가 관리자 권한을 부여하거나 회수하고, 계정·조직도·채널·서버 설정을 변경할 수 있습니다. 클라이언트에서 변경마다 승인을 요청하도록 설정하세요.</p>
        </>
      )}
      <label>
        원격 MCP 주소 (Streamable HTTP)
        <input readOnly value={endpoint} onFocus={(e) => e.currentTarget.select()} />
      </label>
      <p className="hint">
        AI 도구에 이 주소를 추가하고 헤더 <code>Authorization: Bearer 개인키</code>를 넣으면 됩니다. 별도 프로그램 설치는 필요 없습니다.
      </p>
      {token && (
        <>
          <ShowOnceBox value={token} hint="개인 MCP 키 · 이 창을 닫으면 키를 다시 볼 수 없습니다." />
          <ShowOnceBox value={addCommand(endpoint, token)} hint="Claude Code에 바로 추가하는 명령 (키 포함)" />
        </>
      )}
      <p className="hint">
        로컬 qz-mcp 실행 파일을 쓰는 경우: <code>QZ_SERVER={serverUrl.replace(/\/+$/, "")}</code> <code>QZ_MCP_TOKEN={token ?? "개인키"}</code>
      </p>
      <p className="mcp-status">{line}</p>
      {error && <p className="error-text">{error}</p>}
      {status && !busy && (
        <footer>
          {status.enabled ? (
            <>
              <ConfirmButton label="키 해제" confirmLabel="해제할까요?" onConfirm={() => void withdraw()} />
              <ConfirmButton label="키 재발급" confirmLabel="교체할까요?" onConfirm={() => void issue()} />
            </>
          ) : (
            <button type="button" className="primary" onClick={() => void issue()}>
              {others.length > 0 ? "이 로그인용 키 새로 발급" : "개인 키 발급"}
            </button>
          )}
        </footer>
      )}
      {others.length > 0 && (
        <section className="mcp-others">
          <h4>다른 로그인에서 발급한 키 {others.length}개</h4>
          <p className="hint">다른 PC·브라우저·모바일 앱에서 발급한 키입니다. 폐기하면 그 키를 쓰는 AI 도구는 바로 연결이 끊기고, 해당 로그인은 그대로 유지됩니다.</p>
          <ul>
            {others.map((k) => (
              <li key={k.id}>
                {clientLabel(k.client)} · {scopeLabel(k)}
                <span className="muted">
                  {" "}
                  {k.issued_at ? `${stamp(k.issued_at)} 발급` : `${stamp(k.login_at)} 로그인`} · {k.used_at ? `최근 사용 ${stamp(k.used_at)}` : "사용 기록 없음"}
                </span>
                {!busy && <ConfirmButton label="폐기" confirmLabel="폐기할까요?" onConfirm={() => void revoke(k)} />}
              </li>
            ))}
          </ul>
        </section>
      )}
    </Modal>
  );
}
