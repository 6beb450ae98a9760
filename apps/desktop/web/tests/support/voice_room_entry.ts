// Installed into a test page before its scripts: a scripted media room in place of the real
// client, driven through `window.__qzRooms`.
import { fakeRoomFactory, type FakeScript } from "../../src/features/voice/fakeRoom";

const w = window as unknown as { __qzRoomScript?: FakeScript; __qzMediaRoom: unknown; __qzRooms: unknown };
const factory = fakeRoomFactory(() => w.__qzRoomScript ?? {});
w.__qzMediaRoom = factory.create;
w.__qzRooms = factory.rooms;
