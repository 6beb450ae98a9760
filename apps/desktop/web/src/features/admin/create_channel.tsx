// Creating text, voice and department channels, with people to add and voice admission.
import { useMemo, useState } from "react";
import { CommandBridge } from "../../bridge";
import { applyEvent, errorText, hasPermission, select, useSession, type Channel, type Id, type OrgUnit } from "../../state";
import { ErrorLine, Modal } from "../../ui";
import { departments, flatten, orgTree, type OrgTree } from "../org";
import { withParticle } from "./logic";
import { InviteFailure, inviteInBatches } from "./members";
import { PeoplePicker } from "./people_picker";
import { CategorySelect } from "./save_note";
import { T } from "./texts";
import { VoicePolicyEditor, kNoPolicy, type VoicePolicy } from "./voice_policy";

export interface CreationInput {
  name: string;
  topic: string;
  kind: "text" | "voice";
  department: boolean;
  unitId: Id | null;
  autoJoin: boolean;
  isPrivate: boolean;
  picked: Id[];
  meId: Id;
  deptPeople: ReadonlySet<Id> | null;
  categoryId: Id | null;
  mayManage: boolean;
  policy: VoicePolicy;
}

/** The "create_channel" request, and the people to invite after creation. */
export function creationRequest(i: CreationInput): { req: Record<string, unknown>; inviteAfter: Id[] } {
  const isPrivate = i.department || i.isPrivate;
  const others = i.picked.filter((id) => id !== i.meId && (!i.department || !!i.deptPeople?.has(id)));
  const autoJoin = i.department && i.kind === "text" && i.autoJoin;
  const memberIds = autoJoin ? [] : i.department || isPrivate ? others : [];
  const req: Record<string, unknown> = {
    name: i.name.trim(),
    kind: i.kind,
    is_private: isPrivate,
    member_ids: memberIds,
    auto_join: autoJoin,
    voice_approval: i.policy.enabled,
    voice_exempt: i.policy.enabled ? i.policy.exempt : [],
    voice_mute_on_join: i.policy.mute_on_join,
    voice_mic_approval: i.policy.mic_approval,
  };
  if (i.topic.trim()) req.topic = i.topic.trim();
  if (i.department && i.unitId) req.org_unit_id = i.unitId;
  if (!i.department && i.mayManage && i.categoryId) req.category_id = i.categoryId;
  const inviteAfter = !i.department && !isPrivate && i.kind === "text" ? others : [];
  return { req, inviteAfter };
}

function UnitChoice({ tree, choosable, chosen, counts, onChoose }: { tree: OrgTree; choosable: ReadonlySet<Id>; chosen: Id | null; counts: Record<Id, number>; onChoose: (u: OrgUnit) => void }) {
  const rows = flatten(tree.roots);
  return (
    <div className="unit-choice" role="radiogroup">
      {rows.map(({ unit, depth }) => (
        <label key={unit.id} style={{ paddingLeft: depth * 16 }}>
          <input type="radio" name="unit" checked={chosen === unit.id} disabled={!choosable.has(unit.id)} onChange={() => onChoose(unit)} /> {unit.name}
          {counts[unit.id] ? <span className="hint"> {T.create.unitChannels(counts[unit.id] ?? 0)}</span> : null}
        </label>
      ))}
    </div>
  );
}

export function CreateChannelDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const kind: "text" | "voice" = modal.channelKind === "voice" ? "voice" : "text";
  const teamChat = modal.teamChat === true;
  const givenUnit = typeof modal.orgUnitId === "string" ? modal.orgUnitId : null;
  const department = teamChat || !!givenUnit;
  const me = useSession((s) => s.me);
  const members = useSession((s) => s.members);
  const units = useSession((s) => s.orgUnits);
  const categories = useSession((s) => s.categories);
  const channels = useSession((s) => s.channels);
  const meId = me?.user.id ?? "";
  const perms = me?.permissions;
  const mayManage = hasPermission(perms, "MANAGE_CHANNELS");
  const tree = useMemo(() => orgTree(units, Object.values(members), meId), [units, members, meId]);
  const choosable = useMemo(() => new Set(units.filter((u) => mayManage || u.leader_id === meId).map((u) => u.id)), [units, mayManage, meId]);
  const initialUnit = (() => {
    if (givenUnit) return givenUnit;
    const own = members[meId]?.profile?.org_unit_id;
    if (own && choosable.has(own)) return own;
    return choosable.size === 1 ? ([...choosable][0] ?? null) : null;
  })();
  const [unitId, setUnitId] = useState<Id | null>(department ? initialUnit : null);
  const unit = unitId ? tree.byId.get(unitId)?.unit : undefined;
  const [name, setName] = useState(teamChat && unit ? unit.name + T.create.teamChatSuffix : "");
  const [topic, setTopic] = useState("");
  const [categoryId, setCategoryId] = useState<Id | null>(typeof modal.categoryId === "string" ? modal.categoryId : null);
  const [autoJoin, setAutoJoin] = useState(teamChat);
  const privateBit = kind === "voice" ? "CREATE_PRIVATE_VOICE" : "CREATE_PRIVATE_CHANNELS";
  const mayPublic = hasPermission(perms, "CREATE_CHANNELS");
  const mayPrivate = hasPermission(perms, privateBit);
  const [isPrivate, setPrivate] = useState(mayPrivate && !mayPublic);
  const [picked, setPicked] = useState<Id[]>(meId ? [meId] : []);
  const [policy, setPolicy] = useState<VoicePolicy>(kNoPolicy);
  const [created, setCreated] = useState<{ channel: Channel; invite: Id[]; from: number } | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const deptPeople = useMemo(() => (department && unitId ? new Set(departments(tree).get(unitId)) : null), [department, unitId, tree]);
  const counts = useMemo(() => {
    const out: Record<Id, number> = {};
    for (const c of Object.values(channels)) if (c.org_unit_id) out[c.org_unit_id] = (out[c.org_unit_id] ?? 0) + 1;
    return out;
  }, [channels]);

  const title = teamChat ? T.create.teamTitle : department && unit ? (kind === "voice" ? T.create.unitVoiceTitle(unit.name) : T.create.unitTitle(unit.name)) : kind === "voice" ? T.create.voiceTitle : T.create.textTitle;
  const showPicker = (!department && (kind === "text" || isPrivate)) || (department && kind === "text" && !autoJoin);
  const pickedForPolicy = !department && isPrivate ? new Set(picked) : deptPeople;

  const choose = (u: OrgUnit) => {
    // The name follows the unit while it still reads "<unit> 채팅".
    if (teamChat && (name === "" || (unit && name === unit.name + T.create.teamChatSuffix))) setName(u.name + T.create.teamChatSuffix);
    setUnitId(u.id);
  };
  const changePicked = (ids: Id[]) => {
    setPicked(ids);
    if (!department && isPrivate) setPolicy((p) => ({ ...p, exempt: p.exempt.filter((id) => ids.includes(id)) }));
  };

  const finish = (channel: Channel) => {
    if (typeof modal.onCreated === "function") (modal.onCreated as (c: Channel) => void)(channel);
    else select(channel.id);
    onClose();
  };
  const invite = async (channel: Channel, ids: Id[], from: number) => {
    try {
      await inviteInBatches(channel.id, ids, from);
      finish(channel);
    } catch (e) {
      setCreated({ channel, invite: ids, from: e instanceof InviteFailure ? e.batch : from });
      setError(T.create.partial(e instanceof InviteFailure ? e.message : errorText(e)));
    }
  };
  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      if (created) {
        await invite(created.channel, created.invite, created.from);
        return;
      }
      if (department && !unitId) throw new Error(T.create.noUnit);
      const { req, inviteAfter } = creationRequest({ name, topic, kind, department, unitId, autoJoin, isPrivate, picked, meId, deptPeople, categoryId, mayManage, policy });
      const channel = (await CommandBridge.createChannel(req)) as Channel;
      applyEvent({ t: "channel_upsert", d: channel });
      if (inviteAfter.length) await invite(channel, inviteAfter, 0);
      else finish(channel);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const hasSubs = !!unit && (tree.byId.get(unit.id)?.children.length ?? 0) > 0;
  return (
    <Modal title={title} onClose={onClose} wide className="create-channel">
      {teamChat && (
        <>
          <p className="hint">{T.create.teamIntro}</p>
          <h4>
            {T.create.unitPicker}
            {mayManage ? "" : T.create.unitPickerLeader}
          </h4>
          {choosable.size === 0 ? <p className="hint">{T.create.noUnits}</p> : <UnitChoice tree={tree} choosable={choosable} chosen={unitId} counts={counts} onChoose={choose} />}
        </>
      )}
      <label>
        {T.create.name}
        <input required value={name} placeholder={kind === "voice" ? T.create.voicePlaceholder : T.create.textPlaceholder} onChange={(e) => setName(e.target.value)} />
      </label>
      {kind === "text" && (
        <label>
          {T.create.topic}
          <input value={topic} onChange={(e) => setTopic(e.target.value)} />
        </label>
      )}
      {!department && mayManage && categories.length > 0 && (
        <label>
          {T.create.category}
          <CategorySelect value={categoryId} onChange={setCategoryId} />
          {categoryId && !isPrivate && <span className="hint">{T.create.categoryHint}</span>}
        </label>
      )}
      {department ? (
        <>
          <p className="scope">
            {unit ? (
              <>
                <b>{hasSubs ? withParticle(unit.name) + T.create.subUnits : unit.name}</b>
                {T.create.scopeOnly}
                {T.create.scopeSize(deptPeople?.size ?? 0)}
                {T.create.scopeEnd}
              </>
            ) : (
              T.create.scopeNone
            )}
          </p>
          {kind === "text" && (
            <label>
              <input type="checkbox" checked={autoJoin} onChange={(e) => setAutoJoin(e.target.checked)} /> {T.create.autoJoin}
            </label>
          )}
        </>
      ) : (
        <label>
          <input type="checkbox" checked={isPrivate} disabled={!(mayPublic && mayPrivate)} onChange={(e) => setPrivate(e.target.checked)} /> {T.create.privateBox}
          {mayPrivate && !mayPublic ? T.create.privateOnly : mayPublic && !mayPrivate ? T.create.publicOnly : ""}
        </label>
      )}
      {showPicker && (
        <>
          <h4>{department ? T.create.pickDept : isPrivate ? T.create.pickPrivate : T.create.pickPublic}</h4>
          <PeoplePicker picked={picked} locked={meId ? [meId] : []} restrict={department ? deptPeople : null} onChange={changePicked} />
        </>
      )}
      <VoicePolicyEditor value={policy} onChange={setPolicy} department={department} restrict={pickedForPolicy} />
      <ErrorLine text={error} />
      <div className="actions">
        <button type="button" onClick={onClose}>
          {T.common.cancel}
        </button>
        <button type="button" className="primary" disabled={busy || (department && !unitId) || (!created && !name.trim())} onClick={() => void submit()}>
          {created ? T.create.retry : T.create.create}
        </button>
      </div>
    </Modal>
  );
}
