// Paged server hits of one kind: the first page on a new request, more on demand; answers to
// a request that has since been replaced are dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, restRequest, type Id } from "../../state";

export const kSearchPage = 20;

export interface HitRequest {
  q: string;
  channelId: Id | null;
  authorId: Id | null;
}

export interface HitList<T> {
  items: T[];
  total: number | null;
  loading: boolean;
  /** The first page failed: shown instead of results. */
  error: string | null;
  /** A further page failed: shown under the loaded hits. */
  moreError: string | null;
  loadMore: () => void;
}

const kIdle = { items: [], total: null, loading: false, error: null, moreError: null };

type Loaded<T> = Omit<HitList<T>, "loadMore"> & { key: string | null };

export function useHits<T>(route: "/search" | "/search/files", key: "messages" | "files", request: HitRequest | null, valid: (x: unknown) => x is T): HitList<T> {
  const reqKey = request ? JSON.stringify(request) : null;
  const [state, setState] = useState<Loaded<T>>({ ...kIdle, key: null });
  const generation = useRef(0);

  const fetchPage = useCallback(
    (offset: number, mine: number) => {
      if (!reqKey) return;
      const r = JSON.parse(reqKey) as HitRequest;
      restRequest<Record<string, unknown> | null>("GET", route, {
        query: { q: r.q, limit: kSearchPage, offset, channel_id: r.channelId, author_id: r.authorId },
      }).then(
        (answer) => {
          if (mine !== generation.current) return;
          const list = Array.isArray(answer?.[key]) ? (answer[key] as unknown[]).filter(valid) : [];
          const total = typeof answer?.total === "number" ? answer.total : list.length;
          setState((s) => ({ key: reqKey, items: offset === 0 ? list : [...s.items, ...list], total, loading: false, error: null, moreError: null }));
        },
        (e: unknown) => {
          if (mine !== generation.current) return;
          const text = errorText(e);
          setState((s) => (offset === 0 ? { ...kIdle, key: reqKey, error: text } : { ...s, loading: false, moreError: text }));
        },
      );
    },
    [reqKey, route, key, valid],
  );

  useEffect(() => {
    fetchPage(0, ++generation.current);
  }, [fetchPage]);

  const current = state.key === reqKey;
  const loadMore = useCallback(() => {
    setState((s) => ({ ...s, loading: true, moreError: null }));
    fetchPage(state.items.length, generation.current);
  }, [fetchPage, state.items.length]);
  if (!reqKey) return { ...kIdle, loadMore };
  // Until the first page of this request arrives, nothing of an older one is shown.
  if (!current) return { ...kIdle, loading: true, loadMore };
  return { items: state.items, total: state.total, loading: state.loading, error: state.error, moreError: state.moreError, loadMore };
}
