import { describe, expect, it } from "vitest";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { act } from "react";
import { AppRoot } from "../../src/app/app_root";

describe("app root", () => {
  it("renders the start-up screen", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    await act(async () => root.render(createElement(AppRoot)));
    expect(host.querySelector('[aria-label="Norvale Kelvo 시작 중"]')).not.toBeNull();
    await act(async () => root.unmount());
  });
});
