// A screen loaded on first use, drawn empty until its code has arrived.
import { createElement, lazy, Suspense, type ComponentType } from "react";

export function lazyScreen<P extends object>(load: () => Promise<{ default: ComponentType<P> }>): ComponentType<P> {
  const Screen = lazy(load);
  const Wrapped = (props: P) => createElement(Suspense, { fallback: null }, createElement(Screen as ComponentType<P>, props));
  return Wrapped;
}
