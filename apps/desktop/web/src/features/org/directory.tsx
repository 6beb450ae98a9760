// The side panel "조직도": people by department with search, the unit and member menus.
import { useEffect, useMemo, useState, type MouseEvent, type ReactNode } from "react";
import { hasPermission, openPanel, readJson, setModal, StorageKeys, useSession, writeJson, type Id, type Member, type OrgUnit } from "../../state";
import { Avatar, Menu, presenceOf, showToast, type MenuItem } from "../../ui";
import { callIn, inviteChannel, mayMessage, messageTo, planWith, searchSentBy, voiceChatWith } from "./actions";
import { departmentOf, isOpen, leaderTitle, orgTree, pathText, profileText, searchDirectory, unitMap, unitPath, type OpenState, type OrgNode } from "./tree";
import "./org.css";

type At = { x: number; y: number };

export function openProfile(userId: Id) {
  // Entries that leave the page close the administration dialog first.
  setModal(null);
  openPanel({ kind: "profile", userId });
}

async function copy(label: string, text: string) {
  try {
    await navigator.clipboard.writeText(text);
    showToast(`${label} 완료`);
  } catch {
    showToast("복사하지 못했습니다. 클립보드 접근 권한을 확인해 주세요.");
  }
}

/** The member menu of the directory, member lists and the organisation editor. */
export function memberMenuItems(m: Member, meId: Id | undefined, permissions: number | undefined): MenuItem[] {
  const self = m.user.id === meId;
  const items: MenuItem[] = [{ heading: `${m.user.display_name} · @${m.user.username}` }, { label: "프로필 보기", onClick: () => openProfile(m.user.id) }];
  if (self) {
    items.push({ label: "내 프로필 편집", onClick: () => setModal({ kind: "profileEdit" }) }, { label: "상태 설정", onClick: () => setModal({ kind: "status" }) }, { label: "나에게 메시지 보내기", onClick: () => messageTo(m.user.id) });
  } else if (!m.user.is_bot && !m.is_disabled) {
    const id = m.user.id;
    const message = mayMessage(id, permissions);
    if (message) items.push({ label: "메시지 보내기", onClick: () => messageTo(id) });
    const call = voiceChatWith(id);
    if (call && message) items.push({ label: "음성대화 시작", onClick: () => callIn(call) });
    items.push({ label: "함께할 일정 만들기…", onClick: () => planWith(id) });
    const channelId = inviteChannel(id);
    if (channelId) items.push({ label: "현재 채널에 초대…", onClick: () => setModal({ kind: "invite", channelId, userId: id }) });
    items.push({ label: "보낸 메시지 검색", onClick: () => searchSentBy(m) });
  }
  items.push("sep");
  const copies: [string, string][] = [
    ["이름 복사", m.user.display_name],
    ["아이디 복사", m.user.username],
    ["이메일 복사", profileText(m, "email")],
    ["전화번호 복사", profileText(m, "phone")],
    ["휴대전화 번호 복사", profileText(m, "mobile")],
  ];
  for (const [label, text] of copies) if (text) items.push({ label, onClick: () => void copy(label, text) });
  if (hasPermission(permissions, "MANAGE_ORG") || hasPermission(permissions, "MANAGE_USERS")) items.push("sep");
  if (hasPermission(permissions, "MANAGE_ORG")) items.push({ label: "소속 변경…", onClick: () => setModal({ kind: "moveMember", userId: m.user.id }) });
  if (hasPermission(permissions, "MANAGE_USERS")) items.push({ label: "사원관리…", onClick: () => setModal({ kind: "manageMember", userId: m.user.id }) });
  return items;
}

export function MemberMenu({ member, at, onClose }: { member: Member; at: At; onClose: () => void }) {
  const meId = useSession((s) => s.me?.user.id);
  const permissions = useSession((s) => s.me?.permissions);
  return <Menu anchor={at} onClose={onClose} items={memberMenuItems(member, meId, permissions)} />;
}

const isOpenState = (v: unknown): v is OpenState => typeof v === "object" && v !== null && !Array.isArray(v) && Object.values(v).every((x) => typeof x === "boolean");
const readOpen = (): OpenState => readJson(StorageKeys.orgOpen, isOpenState, {});

function Person({ m, leader, sub, onMenu }: { m: Member; leader?: string; sub?: string; onMenu: (m: Member, e: MouseEvent) => void }) {
  return (
    <li className="org-person" onClick={() => openProfile(m.user.id)} onContextMenu={(e) => onMenu(m, e)}>
      <Avatar userId={m.user.id} name={m.user.display_name} picture={m.user.avatar_url ?? null} size={28} presence={presenceOf(m)} />
      <span className="org-person-name">
        {leader && <span className="leader-mark">{leader}</span>} {m.user.display_name}
      </span>
      <span className="muted">{sub ?? profileText(m, "title")}</span>
    </li>
  );
}

export function Directory({ panel }: { panel: Record<string, unknown> }) {
  const units = useSession((s) => s.orgUnits);
  const membersMap = useSession((s) => s.members);
  const meId = useSession((s) => s.me?.user.id);
  const permissions = useSession((s) => s.me?.permissions);
  const members = useMemo(() => Object.values(membersMap), [membersMap]);
  const tree = useMemo(() => orgTree(units, members, meId), [units, members, meId]);
  const [stored, setOpen] = useState<OpenState>(readOpen);
  const [query, setQuery] = useState("");
  const [menu, setMenu] = useState<{ at: At; member?: Member; node?: OrgNode } | null>(null);
  const focus = typeof panel.unitId === "string" ? panel.unitId : null;
  const canOrg = hasPermission(permissions, "MANAGE_ORG");
  const deptChannels = useSession((s) => s.channels);
  const manages = (u: OrgUnit) => hasPermission(permissions, "MANAGE_CHANNELS") || (meId !== undefined && u.leader_id === meId);
  const hasDeptChannel = (u: OrgUnit) => Object.values(deptChannels).some((c) => c.org_unit_id === u.id);

  // A unit to focus opens its path.
  const open = useMemo(() => {
    if (!focus) return stored;
    const next = { ...stored };
    for (const u of unitPath(units, focus)) next[u.id] = true;
    return next;
  }, [stored, focus, units]);
  useEffect(() => {
    if (!focus) return;
    requestAnimationFrame(() => document.querySelector(`[data-org-unit="${CSS.escape(focus)}"]`)?.scrollIntoView({ block: "nearest" }));
  }, [focus, units]);

  const toggle = (id: string) =>
    setOpen(() => {
      const next = { ...open, [id]: !isOpen(open, tree, id) };
      writeJson(StorageKeys.orgOpen, next);
      return next;
    });
  const results = query.trim() ? searchDirectory(members, units, query) : null;
  const byId = unitMap(units);
  const active = members.filter((m) => !m.is_disabled && !m.user.is_bot).length;
  const onMenu = (member: Member, e: MouseEvent) => {
    e.preventDefault();
    setMenu({ at: { x: e.clientX, y: e.clientY }, member });
  };

  const section = (n: OrgNode): ReactNode => {
    const isOpenNow = isOpen(open, tree, n.unit.id);
    const leader = n.unit.leader_id ? n.people.find((p) => p.user.id === n.unit.leader_id) : undefined;
    return (
      <section key={n.unit.id} className="org-section" data-org-unit={n.unit.id}>
        <button
          type="button"
          className="org-toggle"
          aria-expanded={isOpenNow}
          onClick={() => toggle(n.unit.id)}
          onContextMenu={(e) => {
            e.preventDefault();
            setMenu({ at: { x: e.clientX, y: e.clientY }, node: n });
          }}
        >
          {n.unit.name}
          {tree.myUnit?.id === n.unit.id && <span className="badge">내 팀</span>}
          <span className="muted">{n.total}명</span>
        </button>
        {manages(n.unit) && (
          <button
            type="button"
            className="org-add-channel"
            title={hasDeptChannel(n.unit) ? `${n.unit.name} 부서 그룹에 채널 추가` : `${n.unit.name} 부서 그룹 만들기`}
            onClick={() => setModal(hasDeptChannel(n.unit) ? { kind: "createChannel", channelKind: "text", orgUnitId: n.unit.id } : { kind: "createChannel", channelKind: "text", orgUnitId: n.unit.id, teamChat: true })}
          >
            ＋
          </button>
        )}
        {isOpenNow && (
          <div className="org-section-body">
            {n.people.length === 0 && n.children.length === 0 && <p className="muted">구성원이 없습니다</p>}
            <ul>
              {n.people.map((m) => (
                <Person key={m.user.id} m={m} leader={m === leader ? leaderTitle(n.unit.name, m) : undefined} onMenu={onMenu} />
              ))}
            </ul>
            {n.children.map(section)}
          </div>
        )}
      </section>
    );
  };

  return (
    <div className="org-directory">
      <header className="panel-header">
        <h2>조직도</h2>
        <span className="muted">{active}명</span>
        <button type="button" title="조직도 연락처 내보내기" onClick={() => setModal({ kind: "orgExport", searchIds: results ? results.map((m) => m.user.id) : undefined })}>
          ⤓
        </button>
        {canOrg && (
          <button type="button" title="조직도 편집" onClick={() => setModal({ kind: "admin", tab: "org" })}>
            ✎
          </button>
        )}
      </header>
      <input className="org-search" aria-label="조직도 검색" placeholder="이름, 직급, 직책, 부서, 업무, 근무지, 연락처로 찾기" value={query} onChange={(e) => setQuery(e.target.value)} />
      {results ? (
        results.length === 0 ? (
          <p className="muted">찾는 사람이 없습니다</p>
        ) : (
          <ul>
            {results.map((m) => (
              <Person key={m.user.id} m={m} sub={[profileText(m, "title"), departmentOf(m, byId)].filter(Boolean).join(" · ")} onMenu={onMenu} />
            ))}
          </ul>
        )
      ) : (
        <>
          {units.length === 0 && (
            <div className="empty-state">
              <p>아직 조직도가 없습니다</p>
              <p className="muted">{canOrg ? "위의 편집 버튼을 눌러 본부와 팀을 만들어 보세요." : "관리자가 조직도를 등록하면 여기에 표시됩니다."}</p>
            </div>
          )}
          {units.length > 0 && !tree.myUnit && <p className="hint">내 소속이 아직 지정되지 않았습니다. 관리자에게 요청하세요.</p>}
          {tree.roots.map(section)}
          {tree.unassigned.length > 0 && (
            <section className="org-section">
              <button type="button" className="org-toggle" aria-expanded={isOpen(open, tree, "")} onClick={() => toggle("")}>
                {units.length === 0 ? "전체 구성원" : "소속 미지정"} <span className="muted">{tree.unassigned.length}명</span>
              </button>
              {isOpen(open, tree, "") && (
                <ul>
                  {tree.unassigned.map((m) => (
                    <Person key={m.user.id} m={m} onMenu={onMenu} />
                  ))}
                </ul>
              )}
            </section>
          )}
        </>
      )}
      {menu?.member && <MemberMenu member={menu.member} at={menu.at} onClose={() => setMenu(null)} />}
      {menu?.node && <Menu anchor={menu.at} onClose={() => setMenu(null)} items={unitMenuItems(menu.node, units, canOrg, manages(menu.node.unit), () => toggle(menu.node?.unit.id ?? ""), isOpen(open, tree, menu.node.unit.id))} />}
    </div>
  );
}

function unitMenuItems(n: OrgNode, units: OrgUnit[], canOrg: boolean, manages: boolean, toggle: () => void, open: boolean): MenuItem[] {
  const u = n.unit;
  const items: MenuItem[] = [{ heading: `${u.name} · ${n.total}명` }];
  if (n.children.length > 0) items.push({ label: open ? "접기" : "펼치기", onClick: toggle });
  const leader = u.leader_id ? n.people.find((p) => p.user.id === u.leader_id) : undefined;
  if (leader) items.push({ label: "조직장 프로필 보기", onClick: () => openProfile(leader.user.id) });
  if (manages) {
    items.push(
      { label: "부서 채팅 채널 만들기…", onClick: () => setModal({ kind: "createChannel", channelKind: "text", orgUnitId: u.id }) },
      { label: "부서 음성 채널 만들기…", onClick: () => setModal({ kind: "createChannel", channelKind: "voice", orgUnitId: u.id }) },
    );
  }
  items.push({ label: "부서 연락처 내보내기…", onClick: () => setModal({ kind: "orgExport", unitId: u.id }) });
  items.push({ label: "조직 이름 복사", onClick: () => void copy("조직 이름 복사", u.name) });
  const p = unitPath(units, u.id);
  if (p.length > 1) items.push({ label: "전체 경로 복사", onClick: () => void copy("전체 경로 복사", pathText(p)) });
  if (canOrg) {
    const edit = (action: string) => () => setModal({ kind: "admin", tab: "org", orgEdit: { unitId: u.id, action } });
    items.push("sep", { label: "조직장 및 구성원 관리…", onClick: edit("manage") }, { label: "하위 조직 추가…", onClick: edit("add") }, { label: "이름 바꾸기…", onClick: edit("rename") }, { label: "조직 삭제…", danger: true, onClick: edit("delete") });
  }
  return items;
}
