// "워크스페이스 관리": the organisation-wide administration screens behind tabs, each shown
// only to users holding the tab's permission.
import { createElement, lazy, Suspense, useState, type ComponentType } from "react";
import { slots } from "../../app/slots";
import { useSession } from "../../state";
import { Modal } from "../../ui";
import { OrgEditorTab } from "../org";
import { ReportQueue } from "./reports";
import { RelaySettingsTab } from "./relay_settings";
import { visibleTabs } from "./tabs";
import "./admin.css";

const StaffTab = lazy(() => import("./staff_screen").then((m) => ({ default: m.StaffAdmin })));
const RolesTab = lazy(() => import("./roles_screen").then((m) => ({ default: m.RolesAdmin })));
const GroupsTab = lazy(() => import("./roles_screen").then((m) => ({ default: m.GroupsAdmin })));

export interface OrgEdit {
  unitId?: string | null;
  action?: string | null;
}

function TabBody({ id, orgEdit }: { id: string; orgEdit: OrgEdit | null }) {
  if (id === "members") return <StaffTab />;
  if (id === "roles") return <RolesTab />;
  if (id === "groups") return <GroupsTab />;
  if (id === "org") return <OrgEditorTab unitId={orgEdit?.unitId ?? null} action={orgEdit?.action ?? null} />;
  if (id === "reports") return <ReportQueue />;
  if (id === "server") return <RelaySettingsTab />;
  const other: ComponentType<Record<string, never>> | undefined = slots.adminTabs[id];
  return other ? createElement(other) : <div className="slot-empty" data-slot={`admin-${id}`} />;
}

export function AdminDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const permissions = useSession((s) => s.me?.permissions);
  const tabs = visibleTabs(permissions);
  const requested = typeof modal.tab === "string" ? modal.tab : null;
  const [chosen, setChosen] = useState<string | null>(requested);
  const [orgEdit, setOrgEdit] = useState<OrgEdit | null>((modal.orgEdit as OrgEdit | undefined) ?? null);
  const tab = tabs.find((t) => t.id === chosen) ?? tabs[0];
  return (
    <Modal title="워크스페이스 관리" wide onClose={onClose} className={["admin-modal", tab?.id === "org" ? "org-mode" : ""].join(" ").trim()}>
      <nav className="admin-tabs" role="tablist">
        {tabs.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={t.id === tab?.id}
            className={t.id === tab?.id ? "active" : ""}
            onClick={() => {
              setChosen(t.id);
              setOrgEdit((o) => (o ? { ...o, action: null } : null));
            }}
          >
            {t.label}
          </button>
        ))}
      </nav>
      <div className="admin-body">
        <Suspense fallback={<p className="muted">불러오는 중…</p>}>{tab && <TabBody key={tab.id} id={tab.id} orgEdit={orgEdit} />}</Suspense>
      </div>
    </Modal>
  );
}
