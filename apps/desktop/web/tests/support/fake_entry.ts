// Installed into the page before its own scripts: the fake native side as `window.__qzFake`.
import { createFakeNative } from "../../src/bridge/fake";

(window as unknown as { __qzFake: unknown }).__qzFake = createFakeNative().install(window);
