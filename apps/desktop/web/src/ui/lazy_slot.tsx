// A screen loaded on first use, inside its own suspense boundary so the rest of the page
// keeps drawing while its chunk arrives.
import { createElement, lazy, Suspense, type ComponentType, type ReactNode } from "react";

export function lazySlot<P extends object>(load: () => Promise<{ default: ComponentType<P> }>, fallback: ReactNode = null): ComponentType<P> {
  const Lazy = lazy(load);
  const Slot = (props: P) => <Suspense fallback={fallback}>{createElement(Lazy as ComponentType<P>, props)}</Suspense>;
  return Slot;
}
