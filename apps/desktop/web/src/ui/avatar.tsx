// A round picture of a person with initials on a colour as the fallback and a presence dot.
import { useEffect, useRef, useState } from "react";
import { isPicturePath, profilePicture } from "../state";
import { avatarColor, initials, type Presence } from "./people";

const kPreloadMargin = "120px";

export interface AvatarProps {
  userId: string;
  name: string;
  picture?: string | null;
  size?: number;
  presence?: Presence | null;
}

const presenceClass = (p: Presence) => (p === "active" ? "on" : p === "offline" ? "off" : p);

export function Avatar({ userId, name, picture, size = 36, presence }: AvatarProps) {
  const ref = useRef<HTMLSpanElement>(null);
  // The fetched source and failures belong to the address they were made for.
  const [fetched, setFetched] = useState<{ for: string; src: string | null }>({ for: "", src: null });
  const [failedFor, setFailedFor] = useState<string | null>(null);
  const direct = !!picture && /^https?:\/\//.test(picture);
  useEffect(() => {
    if (!picture || direct || !isPicturePath(picture)) return;
    const el = ref.current;
    let live = true;
    const load = () =>
      profilePicture(picture).then(
        (src) => live && setFetched({ for: picture, src }),
        () => live && setFailedFor(picture),
      );
    if (!el || typeof IntersectionObserver === "undefined") {
      void load();
      return () => {
        live = false;
      };
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) {
          observer.disconnect();
          void load();
        }
      },
      { rootMargin: kPreloadMargin },
    );
    observer.observe(el);
    return () => {
      live = false;
      observer.disconnect();
    };
  }, [picture, direct]);
  const src = direct ? picture : fetched.for === picture ? fetched.src : null;
  const showPicture = !!src && failedFor !== picture;
  return (
    <span
      ref={ref}
      className="avatar"
      style={{ width: size, height: size, fontSize: Math.round(size * 0.38), background: showPicture ? undefined : avatarColor(userId) }}
    >
      {showPicture ? <img src={src} alt="" onError={() => setFailedFor(picture ?? null)} /> : <span className="avatar-initials">{initials(name)}</span>}
      {presence && <span className={`presence ${presenceClass(presence)}`} />}
    </span>
  );
}
