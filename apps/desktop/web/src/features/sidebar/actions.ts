// Membership and section requests of the sidebar and the header; answers are applied as events.
import { applyEvent, getState, path, restRequest, setFolders, type Channel, type Id, type Membership, type Section } from "../../state";
import { setArchived } from "../folders";

let clock: () => number = () => Date.now();
/** Test seam. */
export const setSidebarClock = (now: () => number) => {
  clock = now;
};
export const sidebarNow = () => clock();

export function setChannelArchived(ids: Id[], archived: boolean): void {
  setFolders(setArchived(getState().folders, ids, archived, clock()));
}

/** PATCH of my membership; a new star or section also takes the channel out of the device archive. */
export async function patchMembership(channelId: Id, change: Partial<Pick<Membership, "starred" | "muted" | "section_id">>): Promise<Channel> {
  const answer = await restRequest<Channel>("PATCH", path`/channels/${channelId}/members/@me`, { body: change });
  if ("starred" in change || "section_id" in change) {
    if (getState().folders.usage[channelId]?.archived) setChannelArchived([channelId], false);
  }
  applyEvent({ t: "channel_upsert", d: answer });
  return answer;
}

export interface PlacementRequest {
  category_id: Id | null;
  anchor_id: Id;
  after: boolean;
}

/** Moves a channel among the categories (administrators); the answer is the channel. */
export async function placeChannel(channelId: Id, req: PlacementRequest): Promise<void> {
  const answer = await restRequest<Channel | null>("PUT", path`/channels/${channelId}/placement`, { body: req });
  if (answer && typeof answer === "object" && answer.id === channelId) applyEvent({ t: "channel_upsert", d: answer });
}

export async function leaveChannel(channelId: Id): Promise<void> {
  await restRequest("DELETE", path`/channels/${channelId}/members/@me`);
}

export async function markChannelRead(channelId: Id): Promise<void> {
  const newest = getState().reads[channelId]?.last_message_id;
  if (!newest) return;
  const answer = await restRequest("POST", path`/channels/${channelId}/read`, { body: { message_id: newest } });
  if (answer && typeof answer === "object" && (answer as { channel_id?: unknown }).channel_id === channelId) applyEvent({ t: "read_update", d: answer });
}

const sortSections = (list: Section[]) => [...list].sort((a, b) => a.position - b.position);

export async function createSection(name: string, channelId?: Id): Promise<Section> {
  const section = await restRequest<Section>("POST", "/users/@me/sections", { body: { name } });
  if (!getState().sections.some((s) => s.id === section.id)) applySections(sortSections([...getState().sections, section]));
  if (channelId) await patchMembership(channelId, { section_id: section.id });
  return section;
}

export async function renameSection(id: Id, name: string): Promise<void> {
  await restRequest("PATCH", path`/users/@me/sections/${id}`, { body: { name } });
  applySections(getState().sections.map((s) => (s.id === id ? { ...s, name } : s)));
}

export async function deleteSection(id: Id): Promise<void> {
  await restRequest("DELETE", path`/users/@me/sections/${id}`);
  applySections(getState().sections.filter((s) => s.id !== id));
}

function applySections(sections: Section[]): void {
  applyEvent({ t: "sections_update", d: sections });
}
