// Profile pictures stored by the server, fetched through the REST pass-through and shared
// through a small cache that is emptied whenever the user or the server changes.
import { restRequest } from "./rest";
import { sessionStore } from "./session_store";

const kCacheEntries = 128;
const kPicturePath = /^\/users\/[0-9a-f-]{36}\/avatar\/[0-9a-f-]{36}$/;

const cache = new Map<string, Promise<string>>();
let owner = "";

sessionStore.subscribe((s) => {
  const now = `${s.serverUrl}\u0000${s.me?.user.id ?? ""}`;
  if (now !== owner) {
    owner = now;
    cache.clear();
  }
});

export function isPicturePath(path: string): boolean {
  return kPicturePath.test(path);
}

/** The image source of a stored picture; a failed fetch is retried next time. */
export function profilePicture(path: string): Promise<string> {
  if (!isPicturePath(path)) return Promise.reject(new Error("잘못된 프로필 사진 주소입니다."));
  const hit = cache.get(path);
  if (hit) {
    cache.delete(path);
    cache.set(path, hit);
    return hit;
  }
  const fetched = restRequest<unknown>("GET", path).then((answer) => {
    if (typeof answer !== "string") throw new Error("잘못된 프로필 사진입니다.");
    return answer;
  });
  cache.set(path, fetched);
  fetched.catch(() => {
    if (cache.get(path) === fetched) cache.delete(path);
  });
  while (cache.size > kCacheEntries) {
    const oldest = cache.keys().next().value;
    if (oldest === undefined) break;
    cache.delete(oldest);
  }
  return fetched;
}

export function pictureCacheSize(): number {
  return cache.size;
}
