// "소속 변경": places one person in a unit, or in none.
import { useMemo, useState } from "react";
import { hasPermission, restRequest, useSession } from "../../state";
import { ErrorLine, Modal, showToast, useRunner } from "../../ui";
import { flatten, orgTree, pathText, unitMap, unitPath } from "./tree";

export function MoveMemberDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const userId = typeof modal.userId === "string" ? modal.userId : "";
  const m = useSession((s) => s.members[userId]);
  const allowed = useSession((s) => hasPermission(s.me?.permissions, "MANAGE_ORG"));
  const units = useSession((s) => s.orgUnits);
  const nodes = useMemo(() => flatten(orgTree(units, []).roots), [units]);
  const current = m?.profile?.org_unit_id && unitMap(units).has(m.profile.org_unit_id) ? m.profile.org_unit_id : "";
  const [chosen, setChosen] = useState(current);
  const { busy, error, run } = useRunner();
  return (
    <Modal title="소속 변경" onClose={onClose}>
      {!allowed || !m ? (
        <p className="muted">소속을 변경할 수 없습니다.</p>
      ) : (
        <div className="move-member">
          <p>
            {m.user.display_name} · @{m.user.username}
          </p>
          <p className="muted">현재 소속 · {current ? pathText(unitPath(units, current)) : "소속 미지정"}</p>
          <label>
            새 소속
            <select value={chosen} onChange={(e) => setChosen(e.target.value)}>
              <option value="">소속 미지정</option>
              {nodes.map((n) => (
                <option key={n.unit.id} value={n.unit.id}>
                  {pathText(unitPath(units, n.unit.id))}
                </option>
              ))}
            </select>
          </label>
          <p className="hint">소속에 따라 참여하는 부서 채널과 열람 권한이 달라질 수 있습니다.</p>
          <ErrorLine text={error} />
          <footer>
            <button type="button" onClick={onClose}>
              취소
            </button>
            <button
              type="button"
              className="primary"
              disabled={busy || chosen === current}
              onClick={() =>
                void run(async () => {
                  await restRequest("PUT", "/org/members", { body: { user_ids: [m.user.id], org_unit_id: chosen || null } });
                  showToast(`${m.user.display_name}님의 소속을 변경했습니다.`);
                  onClose();
                })
              }
            >
              소속 변경
            </button>
          </footer>
        </div>
      )}
    </Modal>
  );
}
