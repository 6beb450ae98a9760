// A fresh React root in the document for each test case, unmounted and cleared afterwards.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach } from "vitest";

export interface DomRoot {
  readonly box: HTMLElement;
  render(node: ReactNode): Promise<void>;
}

export function withDomRoot(): DomRoot {
  let root: Root | null = null;
  let box: HTMLElement | null = null;
  beforeEach(() => {
    box = document.body.appendChild(document.createElement("div"));
    root = createRoot(box);
  });
  afterEach(() => {
    act(() => root?.unmount());
    document.body.replaceChildren();
  });
  return {
    get box() {
      if (!box) throw new Error("no root outside a test case");
      return box;
    },
    render: (node) => act(async () => root?.render(node)),
  };
}
