// The "역할" and "사용자 그룹" tabs: a list on the left, the editor on the right. Neither reloads
// after saving: the store follows the role and group events.
import { useMemo, useState } from "react";
import { CommandBridge } from "../../bridge";
import { hasPermission, path, restRequest, useSession, withPermission, type Id, type Role, type UserGroup } from "../../state";
import { Avatar, ConfirmButton, ErrorLine, useRunner } from "../../ui";
import { byName, koCollator } from "../org";
import { groupBody, hexColor, isLocked, kDefaultPicker, roleChecklist, roleDraft, roleRequest, sortRoles, toggleMember, type GroupDraft, type RoleDraft } from "./roles";

type Choice = { id: Id } | "new" | null;

export function RolesAdmin() {
  const roles = useSession((s) => s.roles);
  const [choice, setChoice] = useState<Choice>(null);
  const list = sortRoles(Object.values(roles));
  const chosen = choice && choice !== "new" ? (roles[choice.id] ?? null) : null;
  return (
    <div className="split">
      <div className="split-list">
        <button type="button" className={["perm-target", choice === "new" ? "active" : ""].join(" ").trim()} onClick={() => setChoice("new")}>
          + 새 역할
        </button>
        {list.map((r) => (
          <button key={r.id} type="button" className={["perm-target", chosen?.id === r.id ? "active" : ""].join(" ").trim()} onClick={() => setChoice({ id: r.id })}>
            <span className="dot" style={{ background: hexColor(r.color) ?? "var(--text-faint, #9ca3af)" }} />
            {r.is_default ? "@everyone" : r.name}
          </button>
        ))}
      </div>
      <div className="split-detail">
        {choice === null || (choice !== "new" && !chosen) ? (
          <p className="muted">역할을 선택하세요. 채널별 예외는 각 채널 설정의 &apos;권한&apos; 탭에서 지정합니다.</p>
        ) : (
          <RoleEditor key={chosen?.id ?? "new"} role={chosen} onCreated={() => setChoice(null)} onDeleted={() => setChoice(null)} />
        )}
      </div>
    </div>
  );
}

function RoleEditor({ role, onCreated, onDeleted }: { role: Role | null; onCreated: () => void; onDeleted: () => void }) {
  const mine = useSession((s) => s.me?.permissions ?? 0);
  const approvals = useSession((s) => s.approvalsEnabled);
  const [draft, setDraft] = useState<RoleDraft>(() => roleDraft(role));
  const [done, setDone] = useState<string | null>(null);
  const { busy, error, run } = useRunner();
  const isDefault = role?.is_default === true;
  const appOnly = Boolean(role?.managed_by);
  const edit = (d: RoleDraft) => {
    setDone(null);
    setDraft(d);
  };
  return (
    <div className="role-editor">
      <input placeholder="역할 이름" aria-label="역할 이름" value={isDefault ? "@everyone" : draft.name} disabled={isDefault} onChange={(e) => edit({ ...draft, name: e.target.value })} />
      {!isDefault && <input type="color" aria-label="역할 색상" value={draft.picked ?? hexColor(role?.color) ?? kDefaultPicker} onChange={(e) => edit({ ...draft, picked: e.target.value })} />}
      {isDefault && <p className="hint">@everyone 권한은 모든 구성원에게 기본으로 적용됩니다.</p>}
      {appOnly && <p className="hint">앱 전용 역할입니다. 앱에만 붙고, 앱 설치를 해제하면 함께 사라집니다.</p>}
      {hasPermission(draft.permissions, "ADMINISTRATOR") && <p className="hint">관리자 권한이 켜져 있어 아래 설정과 관계없이 모든 권한을 가집니다.</p>}
      {roleChecklist(approvals).map((g) => (
        <section key={g.id} className="perm-group">
          <h4>{g.heading}</h4>
          <div className="perm-checks">
            {g.entries.map((entry) => {
              const locked = isLocked(mine, entry.bit);
              const on = hasPermission(draft.permissions, entry.bit);
              return (
                // A locked bit that is on can still be taken away.
                <label key={entry.bit} className={["perm-check", locked ? "locked" : ""].join(" ").trim()}>
                  <input type="checkbox" checked={on} disabled={locked && !on} onChange={(e) => edit({ ...draft, permissions: withPermission(draft.permissions, entry.bit, e.target.checked) })} />
                  <b>{entry.label}</b>
                  {entry.desc && <span className="hint">{entry.desc}</span>}
                </label>
              );
            })}
          </div>
        </section>
      ))}
      <ErrorLine text={error} />
      {done && <p className="notice">{done}</p>}
      <footer>
        {role && !isDefault && !appOnly && <ConfirmButton className="danger" label="역할 삭제" onConfirm={() => void run(async () => (await CommandBridge.deleteRole(role.id), onDeleted()))} />}
        <button
          type="button"
          className="primary"
          disabled={busy}
          onClick={() =>
            void run(async () => {
              const req = roleRequest(role, draft);
              if (role) await CommandBridge.updateRole(role.id, req);
              else await CommandBridge.createRole(req);
              setDone("저장했습니다");
              if (!role) onCreated();
            })
          }
        >
          {role ? "저장" : "역할 만들기"}
        </button>
      </footer>
    </div>
  );
}

export function GroupsAdmin() {
  const groups = useSession((s) => s.groups);
  const [choice, setChoice] = useState<Choice>(null);
  const list = Object.values(groups).sort((a, b) => koCollator.compare(a.handle, b.handle));
  const chosen = choice && choice !== "new" ? (groups[choice.id] ?? null) : null;
  return (
    <div className="split">
      <div className="split-list">
        <button type="button" className={["perm-target", choice === "new" ? "active" : ""].join(" ").trim()} onClick={() => setChoice("new")}>
          + 새 그룹
        </button>
        {list.map((g) => (
          <button key={g.id} type="button" className={["perm-target", chosen?.id === g.id ? "active" : ""].join(" ").trim()} onClick={() => setChoice({ id: g.id })}>
            @{g.handle} <span className="muted">{g.member_ids.length}</span>
          </button>
        ))}
      </div>
      <div className="split-detail">
        {choice === null || (choice !== "new" && !chosen) ? (
          <p className="muted">사용자 그룹을 만들면 @핸들 한 번으로 그룹 전원을 멘션하고, 채널에 한꺼번에 초대할 수 있습니다.</p>
        ) : (
          <GroupEditor key={chosen?.id ?? "new"} group={chosen} onDone={() => setChoice(null)} />
        )}
      </div>
    </div>
  );
}

function GroupEditor({ group, onDone }: { group: UserGroup | null; onDone: () => void }) {
  const members = useSession((s) => s.members);
  const [draft, setDraft] = useState<GroupDraft>(() => ({ handle: group?.handle ?? "", name: group?.name ?? "", description: group?.description ?? "", member_ids: group?.member_ids ?? [] }));
  const [search, setSearch] = useState("");
  const { busy, error, run } = useRunner();
  const pick = useMemo(() => {
    const q = search.trim();
    return Object.values(members)
      .filter((m) => !m.is_disabled && !m.user.is_bot)
      .filter((m) => q === "" || m.user.display_name.includes(q) || m.user.username.includes(q.toLowerCase()))
      .sort(byName);
  }, [members, search]);
  return (
    <form
      className="group-editor"
      onSubmit={(e) => {
        e.preventDefault();
        void run(async () => {
          const body = groupBody(draft);
          if (group) await restRequest("PATCH", path`/groups/${group.id}`, { body });
          else await restRequest("POST", "/groups", { body });
          onDone();
        });
      }}
    >
      <label>
        핸들
        <input required placeholder="design-team" value={draft.handle} onChange={(e) => setDraft({ ...draft, handle: e.target.value })} />
      </label>
      <label>
        이름
        <input required placeholder="디자인팀" value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
      </label>
      <label>
        설명 (선택)
        <input value={draft.description} onChange={(e) => setDraft({ ...draft, description: e.target.value })} />
      </label>
      <h4>구성원 {draft.member_ids.length}명</h4>
      <input placeholder="이름으로 찾기" aria-label="이름으로 찾기" value={search} onChange={(e) => setSearch(e.target.value)} />
      <ul className="pick-list">
        {pick.map((m) => (
          <li key={m.user.id}>
            <label>
              <input type="checkbox" checked={draft.member_ids.includes(m.user.id)} onChange={(e) => setDraft({ ...draft, member_ids: toggleMember(draft.member_ids, m.user.id, e.target.checked) })} />
              <Avatar userId={m.user.id} name={m.user.display_name} picture={m.user.avatar_url ?? null} size={22} />
              {m.user.display_name} <span className="muted">@{m.user.username}</span>
            </label>
          </li>
        ))}
      </ul>
      <ErrorLine text={error} />
      <footer>
        {group && <ConfirmButton className="danger" label="그룹 삭제" onConfirm={() => void run(async () => (await restRequest("DELETE", path`/groups/${group.id}`), onDone()))} />}
        <button type="submit" className="primary" disabled={busy}>
          {group ? "저장" : "만들기"}
        </button>
      </footer>
    </form>
  );
}
