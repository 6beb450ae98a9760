// Picking people for an approval line: a search over name, id, department and title, or the
// organisation tree opened along my own branch.
import { useMemo, useState } from "react";
import { useSession } from "../../state";
import { orgTree, searchDirectory, type OrgNode } from "../org";

const kShown = 8;

export function PersonPicker({ onPick }: { onPick: (id: string) => void }) {
  const members = useSession((s) => s.members);
  const units = useSession((s) => s.orgUnits);
  const me = useSession((s) => s.me?.user.id ?? null);
  const [q, setQ] = useState("");
  const [treeOpen, setTreeOpen] = useState(false);
  const list = useMemo(() => Object.values(members), [members]);
  const found = useMemo(() => searchDirectory(list, units, q).slice(0, kShown), [list, units, q]);
  const tree = useMemo(() => (treeOpen ? orgTree(units, list, me) : null), [treeOpen, units, list, me]);
  const pick = (id: string) => {
    onPick(id);
    setQ("");
  };
  return (
    <div className="ap-picker">
      <input placeholder="사원명, 아이디, 부서, 직책 검색" value={q} onChange={(e) => setQ(e.target.value)} />
      <button type="button" aria-expanded={treeOpen} onClick={() => setTreeOpen(!treeOpen)}>조직도</button>
      {found.map((m) => (
        <button key={m.user.id} type="button" onClick={() => pick(m.user.id)}>{m.user.display_name}</button>
      ))}
      {tree && (
        <ul className="ap-tree" role="tree" aria-label="조직도">
          {tree.roots.map((n) => <UnitNode key={n.unit.id} node={n} onPath={tree.onPath} onPick={pick} />)}
          {tree.unassigned.length > 0 && (
            <li role="treeitem" aria-selected={false}>
              <span className="ap-unit">미배정</span>
              <People people={tree.unassigned} onPick={pick} />
            </li>
          )}
        </ul>
      )}
    </div>
  );
}

function UnitNode({ node, onPath, onPick }: { node: OrgNode; onPath: Set<string>; onPick: (id: string) => void }) {
  const [open, setOpen] = useState(onPath.has(node.unit.id));
  return (
    <li role="treeitem" aria-expanded={open} aria-selected={false}>
      <button type="button" className="ap-unit" onClick={() => setOpen(!open)}>
        {open ? "▾" : "▸"} {node.unit.name} <small>{node.total}</small>
      </button>
      {open && (
        <>
          <People people={node.people} onPick={onPick} />
          {node.children.length > 0 && (
            <ul role="group">
              {node.children.map((c) => <UnitNode key={c.unit.id} node={c} onPath={onPath} onPick={onPick} />)}
            </ul>
          )}
        </>
      )}
    </li>
  );
}

function People({ people, onPick }: { people: OrgNode["people"]; onPick: (id: string) => void }) {
  return (
    <div className="ap-tree-people">
      {people.map((m) => {
        const title = typeof m.profile?.title === "string" ? m.profile.title : "";
        return (
          <button key={m.user.id} type="button" onClick={() => onPick(m.user.id)}>
            {m.user.display_name}{title ? ` · ${title}` : ""}
          </button>
        );
      })}
    </div>
  );
}
