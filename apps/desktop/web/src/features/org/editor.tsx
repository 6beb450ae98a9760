// The unit editor of the administration dialog: the tree with inline add, rename and delete,
// pointer drag and drop of units and people, and the detail of the chosen unit.
import { useEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { path, restRequest, setModal, useSession, type Id, type Member, type OrgUnit } from "../../state";
import { ErrorLine, useRunner } from "../../ui";
import { MemberMenu } from "./directory";
import { dropRequest, kDragStartPx, kEdgePx, kEdgeScrollPx, kExpandMs, zoneAt, type DropRequest, type Dragged, type Target, type Zone } from "./drag";
import { byName, flatten, isActive, leaderTitle, orgTree, pathText, profileText, subtree, unitPath, type OrgNode } from "./tree";
import "./org.css";

type Selection = { kind: "unit"; id: Id } | { kind: "unassigned" } | null;
type Inline = { kind: "rename"; id: Id } | { kind: "add"; parent: Id | null } | { kind: "delete"; id: Id } | null;

interface DragState {
  dragged: Dragged;
  label: string;
  x: number;
  y: number;
  active: boolean;
  target: Target | null;
  zone: Zone;
  allowed: boolean;
}

export function OrgEditor({ unitId, action }: { unitId: Id | null; action: string | null }) {
  const units = useSession((s) => s.orgUnits);
  const membersMap = useSession((s) => s.members);
  const members = useMemo(() => Object.values(membersMap), [membersMap]);
  const tree = useMemo(() => orgTree(units, members), [units, members]);
  const nodes = useMemo(() => flatten(tree.roots), [tree]);
  const [selected, setSelected] = useState<Selection>(unitId ? { kind: "unit", id: unitId } : null);
  const [inline, setInline] = useState<Inline>(() => {
    if (!unitId) return null;
    if (action === "add") return { kind: "add", parent: unitId };
    if (action === "rename") return { kind: "rename", id: unitId };
    if (action === "delete") return { kind: "delete", id: unitId };
    return null;
  });
  const [expanded, setExpanded] = useState<Set<Id>>(() => new Set(unitId ? unitPath(units, unitId).map((u) => u.id) : []));
  const [drag, setDrag] = useState<DragState | null>(null);
  const [menu, setMenu] = useState<{ member: Member; at: { x: number; y: number } } | null>(null);
  const onMenu = (member: Member) => (e: MouseEvent) => {
    e.preventDefault();
    setMenu({ member, at: { x: e.clientX, y: e.clientY } });
  };
  const treeRef = useRef<HTMLDivElement>(null);
  const { error, run } = useRunner();

  useEffect(() => {
    if (!unitId) return;
    treeRef.current?.querySelector(`[data-unit="${CSS.escape(unitId)}"]`)?.scrollIntoView({ block: "nearest" });
  }, [unitId]);

  const visible = nodes.filter((n) => unitPath(units, n.unit.parent_id).every((u) => expanded.has(u.id)) || n.depth === 0);
  const expand = (id: Id) => setExpanded((old) => new Set(old).add(id));
  const toggle = (id: Id) =>
    setExpanded((old) => {
      const next = new Set(old);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const send = (req: DropRequest) =>
    run(async () => {
      if (req.method === "PUT") await restRequest("PUT", "/org/members", { body: req.body });
      else if (req.unitId) await restRequest("PATCH", path`/org/units/${req.unitId}`, { body: req.body });
    });

  // Pointer dragging: starts after 6 px, follows with a ghost, scrolls at the tree's edges.
  const dragRef = useRef<DragState | null>(null);
  const hover = useRef<{ id: Id; timer: ReturnType<typeof setTimeout> } | null>(null);
  const stopHover = () => {
    if (hover.current) clearTimeout(hover.current.timer);
    hover.current = null;
  };
  const update = (next: DragState | null) => {
    dragRef.current = next;
    setDrag(next);
  };
  useEffect(() => {
    const onMove = (e: PointerEvent) => {
      const d = dragRef.current;
      if (!d) return;
      if (!d.active && Math.hypot(e.clientX - d.x, e.clientY - d.y) < kDragStartPx) return;
      const el = document.elementFromPoint(e.clientX, e.clientY)?.closest<HTMLElement>("[data-drop]") ?? null;
      let target: Target | null = null;
      let zone: Zone = "inside";
      if (el) {
        const kind = el.dataset.drop;
        if (kind === "unit" && el.dataset.unit) {
          target = { kind: "unit", id: el.dataset.unit };
          const r = el.getBoundingClientRect();
          zone = zoneAt(d.dragged, r.height > 0 ? (e.clientY - r.top) / r.height : 0.5, el.dataset.open === "true");
        } else if (kind === "unassigned") target = { kind: "unassigned" };
        else if (kind === "top" && d.dragged.kind === "unit") target = { kind: "top" };
      }
      const allowed = target !== null && dropRequest(d.dragged, target, zone, units, membersMap) !== null;
      const box = treeRef.current?.getBoundingClientRect();
      if (box && treeRef.current) {
        if (e.clientY < box.top + kEdgePx) treeRef.current.scrollTop -= kEdgeScrollPx;
        else if (e.clientY > box.bottom - kEdgePx) treeRef.current.scrollTop += kEdgeScrollPx;
      }
      // Holding over a collapsed unit's middle opens it.
      const collapsedId = target?.kind === "unit" && zone === "inside" && el?.dataset.kids === "true" && el.dataset.open !== "true" ? target.id : null;
      if (hover.current?.id !== collapsedId) {
        stopHover();
        if (collapsedId) hover.current = { id: collapsedId, timer: setTimeout(() => expand(collapsedId), kExpandMs) };
      }
      update({ ...d, active: true, x: d.active ? e.clientX : e.clientX, y: e.clientY, target, zone, allowed });
    };
    const onUp = () => {
      const d = dragRef.current;
      stopHover();
      update(null);
      if (!d?.active || !d.target) return;
      const req = dropRequest(d.dragged, d.target, d.zone, units, membersMap);
      if (!req) return;
      if (req.expand) expand(req.expand);
      if (d.dragged.kind === "unit") setSelected({ kind: "unit", id: d.dragged.id });
      void send(req);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && dragRef.current) {
        e.stopPropagation();
        stopHover();
        update(null);
      }
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("keydown", onKey, true);
    };
  });
  const startDrag = (dragged: Dragged, label: string) => (e: ReactPointerEvent) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest("button, input, select, textarea")) return;
    update({ dragged, label, x: e.clientX, y: e.clientY, active: false, target: null, zone: "inside", allowed: false });
  };
  const dropClass = (t: Target) => {
    if (!drag?.active || !drag.target || drag.target.kind !== t.kind) return "";
    if (t.kind === "unit" && drag.target.kind === "unit" && drag.target.id !== t.id) return "";
    return drag.allowed ? `drop-ok drop-${drag.zone}` : "drop-deny";
  };

  const chosenNode = selected?.kind === "unit" ? tree.byId.get(selected.id) : undefined;
  return (
    <div className={["org-split", drag?.active ? "dragging" : ""].join(" ").trim()}>
      <div className="org-tree" ref={treeRef}>
        <header>
          <span>조직 {units.length}개</span>
          <button type="button" title="연락처 내보내기" onClick={() => setModal({ kind: "orgExport", unitId: selected?.kind === "unit" ? selected.id : selected?.kind === "unassigned" ? "unassigned" : null })}>
            내보내기
          </button>
          <button type="button" onClick={() => setExpanded(new Set(units.map((u) => u.id)))}>
            모두 펼치기
          </button>
          <button type="button" onClick={() => setExpanded(new Set())}>
            모두 접기
          </button>
        </header>
        {drag?.active && drag.dragged.kind === "unit" && (
          <div data-drop="top" className={["org-top-drop", dropClass({ kind: "top" })].join(" ").trim()}>
            여기에 놓으면 최상위 조직으로
          </div>
        )}
        {visible.map((n) => (
          <UnitRow
            key={n.unit.id}
            node={n}
            open={expanded.has(n.unit.id)}
            selected={selected?.kind === "unit" && selected.id === n.unit.id}
            inline={inline}
            dropClass={dropClass({ kind: "unit", id: n.unit.id })}
            onSelect={() => setSelected({ kind: "unit", id: n.unit.id })}
            onToggle={() => toggle(n.unit.id)}
            onInline={setInline}
            onPointerDown={startDrag({ kind: "unit", id: n.unit.id }, n.unit.name)}
            run={run}
            onCreated={(id, top) => {
              if (top) setSelected({ kind: "unit", id });
              else if (id) expand(n.unit.id);
            }}
            onDeleted={() => selected?.kind === "unit" && selected.id === n.unit.id && setSelected(null)}
            parentName={n.unit.parent_id ? (tree.byId.get(n.unit.parent_id)?.unit.name ?? null) : null}
          />
        ))}
        {inline?.kind === "add" && inline.parent === null && <NameInput placeholder="새 최상위 조직 이름 (Enter)" initial="" keepOpen onSave={(name) => run(() => createUnit(name, null)).then((u) => u && setSelected({ kind: "unit", id: u.id }))} onClose={() => setInline(null)} />}
        <div
          className={["org-row", "unassigned", selected?.kind === "unassigned" ? "selected" : "", dropClass({ kind: "unassigned" })].join(" ").trim()}
          data-drop="unassigned"
          title="사람을 여기에 끌어다 놓으면 소속이 비워집니다"
          onClick={() => setSelected({ kind: "unassigned" })}
        >
          소속 미지정 <span className="muted">{tree.unassigned.length}</span>
        </div>
        <button type="button" onClick={() => setInline({ kind: "add", parent: null })}>
          + 최상위 조직 추가
        </button>
        <p className="hint">
          끌어서 옮기기: 조직 <b>가운데</b>에 놓으면 그 안으로, <b>위·아래 가장자리</b>에 놓으면 그 앞·뒤로 갑니다. 사람도 오른쪽 목록에서 끌어다 놓을 수 있습니다.
        </p>
        <ErrorLine text={error} />
      </div>
      <div className="org-detail">
        {chosenNode ? (
          <UnitDetail key={chosenNode.unit.id} node={chosenNode} units={units} members={members} run={run} onPersonDown={(m) => startDrag({ kind: "person", id: m.user.id }, m.user.display_name)} onMenu={onMenu} />
        ) : selected?.kind === "unassigned" ? (
          <>
            <p className="muted">조직에 배치되지 않은 사람들입니다. 조직을 고른 뒤 ‘구성원 추가’로 배치하세요.</p>
            <ul className="org-people">
              {tree.unassigned.map((m) => (
                <li key={m.user.id} onPointerDown={startDrag({ kind: "person", id: m.user.id }, m.user.display_name)} onContextMenu={onMenu(m)}>
                  {m.user.display_name} <span className="muted">{profileText(m, "department") || `@${m.user.username}`}</span>
                </li>
              ))}
            </ul>
          </>
        ) : (
          <>
            <p className="muted">조직을 선택하면 조직장과 구성원을 정할 수 있습니다.</p>
            <p className="hint">변경 내용은 모두의 ‘조직도’에 표시됩니다. 조직장을 지정하면 그 조직 맨 앞에 ‘팀장’, ‘본부장’처럼 표시됩니다.</p>
          </>
        )}
      </div>
      {menu && <MemberMenu member={menu.member} at={menu.at} onClose={() => setMenu(null)} />}
      {drag?.active && (
        <div className="drag-ghost" style={{ left: drag.x + 14, top: drag.y + 10 }} aria-hidden="true">
          {drag.label}
        </div>
      )}
    </div>
  );
}

type Run = ReturnType<typeof useRunner>["run"];

const createUnit = (name: string, parent: Id | null) => restRequest<OrgUnit>("POST", "/org/units", { body: parent ? { name, parent_id: parent } : { name } });

function NameInput({ placeholder, initial, keepOpen, onSave, onClose }: { placeholder?: string; initial: string; keepOpen?: boolean; onSave: (name: string) => void; onClose: () => void }) {
  const [text, setText] = useState(initial);
  const done = useRef(false);
  const commit = (close: boolean) => {
    const name = text.trim();
    if (name !== "" && name !== initial.trim()) onSave(name);
    if (keepOpen && !close && name !== "") setText("");
    else {
      done.current = true;
      onClose();
    }
  };
  return (
    <input
      autoFocus
      className="org-name-input"
      maxLength={64}
      placeholder={placeholder}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.nativeEvent.isComposing) return;
        if (e.key === "Enter") commit(false);
        if (e.key === "Escape") {
          e.stopPropagation();
          done.current = true;
          onClose();
        }
      }}
      onBlur={() => !done.current && commit(true)}
    />
  );
}

interface RowProps {
  node: OrgNode;
  open: boolean;
  selected: boolean;
  inline: Inline;
  dropClass: string;
  parentName: string | null;
  onSelect: () => void;
  onToggle: () => void;
  onInline: (i: Inline) => void;
  onPointerDown: (e: ReactPointerEvent) => void;
  run: Run;
  onCreated: (id: Id, top: boolean) => void;
  onDeleted: () => void;
}

function UnitRow({ node, open, selected, inline, dropClass, parentName, onSelect, onToggle, onInline, onPointerDown, run, onCreated, onDeleted }: RowProps) {
  const u = node.unit;
  const kids = node.children.length > 0;
  const renaming = inline?.kind === "rename" && inline.id === u.id;
  const deleting = inline?.kind === "delete" && inline.id === u.id;
  const adding = inline?.kind === "add" && inline.parent === u.id;
  return (
    <>
      <div
        className={["org-row", selected ? "selected" : "", dropClass].join(" ").trim()}
        style={{ paddingLeft: 4 + 16 * node.depth }}
        data-drop="unit"
        data-unit={u.id}
        data-kids={kids ? "true" : "false"}
        data-open={kids && open ? "true" : "false"}
        title="끌어서 옮길 수 있습니다 · 두 번 눌러 이름 바꾸기"
        onPointerDown={onPointerDown}
        onClick={onSelect}
        onDoubleClick={() => onInline({ kind: "rename", id: u.id })}
      >
        {kids ? (
          <button type="button" className="twisty" onClick={(e) => (e.stopPropagation(), onToggle())}>
            {open ? "접기" : "펼치기"}
          </button>
        ) : (
          <span className="twisty-space" />
        )}
        {renaming ? (
          <NameInput initial={u.name} onSave={(name) => void run(() => restRequest("PATCH", path`/org/units/${u.id}`, { body: { name } }))} onClose={() => onInline(null)} />
        ) : (
          <span className="org-name">{u.name}</span>
        )}
        <span className="muted">{node.total}</span>
        <button type="button" title="하위 조직 추가" onClick={(e) => (e.stopPropagation(), onInline({ kind: "add", parent: u.id }))}>
          ＋
        </button>
        <button type="button" title="이름 바꾸기" onClick={(e) => (e.stopPropagation(), onInline({ kind: "rename", id: u.id }))}>
          ✎
        </button>
        <button type="button" title="삭제" onClick={(e) => (e.stopPropagation(), onInline({ kind: "delete", id: u.id }))}>
          ×
        </button>
      </div>
      {deleting && (
        <div className="org-delete" style={{ paddingLeft: 20 + 16 * node.depth }}>
          ‘{u.name}’ 삭제? {parentName !== null ? `하위 조직과 구성원은 ‘${parentName}’(으)로 옮겨집니다.` : "하위 조직은 최상위로, 구성원은 ‘소속 미지정’으로 옮겨집니다."}
          <button
            type="button"
            className="danger"
            onClick={() =>
              void run(async () => {
                await restRequest("DELETE", path`/org/units/${u.id}`);
                onInline(null);
                onDeleted();
              })
            }
          >
            삭제
          </button>
          <button type="button" onClick={() => onInline(null)}>
            취소
          </button>
        </div>
      )}
      {adding && (
        <div style={{ paddingLeft: 20 + 16 * node.depth }}>
          <NameInput placeholder="새 하위 조직 이름 (Enter)" initial="" keepOpen onSave={(name) => void run(() => createUnit(name, u.id)).then((c) => c && onCreated(c.id, false))} onClose={() => onInline(null)} />
        </div>
      )}
    </>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="org-field">
      <span>{label}</span>
      {children}
    </label>
  );
}

function UnitDetail({ node, units, members, run, onPersonDown, onMenu }: { node: OrgNode; units: OrgUnit[]; members: Member[]; run: Run; onPersonDown: (m: Member) => (e: ReactPointerEvent) => void; onMenu: (m: Member) => (e: MouseEvent) => void }) {
  const u = node.unit;
  const tree = useMemo(() => orgTree(units, members), [units, members]);
  const own = subtree(units, u.id);
  const others = flatten(tree.roots).filter((n) => !own.has(n.unit.id));
  const siblings = (tree.kids.get(u.parent_id && tree.byId.has(u.parent_id) ? u.parent_id : "") ?? []).filter((s) => tree.byId.has(s.id));
  const index = siblings.findIndex((s) => s.id === u.id);
  const placed = node.people.filter((m) => m.profile?.org_unit_id === u.id);
  const leader = members.find((m) => m.user.id === u.leader_id);
  const leaderOptions = [...placed, ...(leader && !placed.includes(leader) ? [leader] : [])];
  const [search, setSearch] = useState("");
  const [ticks, setTicks] = useState<Id[]>([]);
  const patch = (body: Record<string, unknown>) => void run(() => restRequest("PATCH", path`/org/units/${u.id}`, { body }));
  const q = search.trim().toLowerCase();
  const candidates = members
    .filter(isActive)
    .filter((m) => m.profile?.org_unit_id !== u.id)
    .filter((m) => q === "" || m.user.display_name.toLowerCase().includes(q) || m.user.username.toLowerCase().includes(q))
    .sort(byName);
  const parentPath = unitPath(units, u.parent_id);
  return (
    <div className="org-unit-detail">
      <h3>{u.name}</h3>
      <p className="muted">{parentPath.length > 0 ? pathText(unitPath(units, u.id)) : "최상위 조직"}</p>
      <Field label="상위 조직">
        <select value={u.parent_id && tree.byId.has(u.parent_id) ? u.parent_id : ""} onChange={(e) => patch({ parent_id: e.target.value || null })}>
          <option value="">(최상위)</option>
          {others.map((n) => (
            <option key={n.unit.id} value={n.unit.id}>
              {"\u00a0".repeat(n.depth * 2)}
              {n.unit.name}
            </option>
          ))}
        </select>
      </Field>
      <Field label="순서">
        <span>
          <button type="button" disabled={index <= 0} onClick={() => patch({ position: index - 1 })}>
            위로
          </button>
          <button type="button" disabled={index < 0 || index >= siblings.length - 1} onClick={() => patch({ position: index + 1 })}>
            아래로
          </button>
        </span>
      </Field>
      <Field label={`조직장 (${leaderTitle(u.name, leader)})`}>
        <select value={u.leader_id ?? ""} onChange={(e) => patch({ leader_id: e.target.value || null })}>
          <option value="">(없음)</option>
          {leaderOptions.map((m) => (
            <option key={m.user.id} value={m.user.id}>
              {m.user.display_name}
              {profileText(m, "title") && ` · ${profileText(m, "title")}`}
            </option>
          ))}
        </select>
      </Field>
      <h4>구성원 {placed.length}명</h4>
      <p className="hint">끌어서 다른 조직으로 옮길 수 있습니다</p>
      {placed.length === 0 && <p className="muted">아직 구성원이 없습니다. 아래에서 추가하세요.</p>}
      <ul className="org-people">
        {placed.map((m) => (
          <li key={m.user.id} onPointerDown={onPersonDown(m)} onContextMenu={onMenu(m)}>
            {m.user.display_name} <span className="muted">{profileText(m, "title") || `@${m.user.username}`}</span>
            <button type="button" onClick={() => void run(() => restRequest("PUT", "/org/members", { body: { user_ids: [m.user.id], org_unit_id: null } }))}>
              빼기
            </button>
          </li>
        ))}
      </ul>
      <h4>구성원 추가</h4>
      <input placeholder="이름으로 찾기" aria-label="이름으로 찾기" value={search} onChange={(e) => setSearch(e.target.value)} />
      <ul className="org-pick">
        {candidates.map((m) => {
          const p = unitPath(units, m.profile?.org_unit_id);
          return (
            <li key={m.user.id}>
              <label>
                <input type="checkbox" checked={ticks.includes(m.user.id)} onChange={(e) => setTicks((old) => (e.target.checked ? [...old, m.user.id] : old.filter((x) => x !== m.user.id)))} />
                {m.user.display_name}{" "}
                <span className="muted" title={pathText(p)}>
                  {p.length > 0 ? pathText(p.slice(-2)) : "소속 없음"}
                </span>
              </label>
            </li>
          );
        })}
      </ul>
      <p className="hint">다른 조직에 있던 사람은 이 조직으로 옮겨집니다.</p>
      <button
        type="button"
        disabled={ticks.length === 0}
        onClick={() =>
          void run(async () => {
            await restRequest("PUT", "/org/members", { body: { user_ids: ticks, org_unit_id: u.id } });
            setTicks([]);
          })
        }
      >
        {ticks.length > 0 ? `${ticks.length}명 추가` : "추가"}
      </button>
    </div>
  );
}
