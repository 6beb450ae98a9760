// Mounts the message renderer on the hostile and safe samples, one section each, for the
// browser tests.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { MessageMarkup } from "../../../src/features/markup";
import { sessionStore } from "../../../src/state";
import { kHostileMarkup, kSafeLinks } from "../hostile";

sessionStore.setState({ members: { u1: { user: { id: "u1", username: "kim", display_name: "김" }, role_ids: [], online: true } } });

const samples = [
  ...kHostileMarkup.map((text) => ({ text, kind: "hostile" })),
  ...kSafeLinks.map(([text]) => ({ text, kind: "safe" })),
  { text: "@kim | [](#span-2x1)합친 칸 | |\n| --- | --- |\n| a | b |\n\n[빨강](#color-d03030) **굵게**", kind: "sample" },
];

createRoot(document.getElementById("root") as HTMLElement).render(
  <StrictMode>
    {samples.map((s, i) => (
      <section key={i} data-case={i} data-kind={s.kind}>
        <MessageMarkup text={s.text} />
      </section>
    ))}
  </StrictMode>,
);
