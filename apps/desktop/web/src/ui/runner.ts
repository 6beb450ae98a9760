// One request at a time for a screen part: the busy flag and the failure text it shows.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../state";

export interface Runner {
  busy: boolean;
  error: string | null;
  setError: (text: string | null) => void;
  /** Clears the error, runs the work, shows its failure; resolves to its result or undefined. */
  run: <T>(work: () => Promise<T>) => Promise<T | undefined>;
}

export function useRunner(): Runner {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  const run = useCallback(async <T,>(work: () => Promise<T>): Promise<T | undefined> => {
    setError(null);
    setBusy(true);
    try {
      return await work();
    } catch (e) {
      if (live.current) setError(errorText(e));
      return undefined;
    } finally {
      if (live.current) setBusy(false);
    }
  }, []);
  return { busy, error, setError, run };
}
