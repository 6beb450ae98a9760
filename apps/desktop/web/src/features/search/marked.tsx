// Text with the search terms marked; drawn as text spans, never as markup.
import { highlightSpans } from "./terms";

export function Marked({ text, terms }: { text: string; terms: readonly string[] }) {
  return (
    <>
      {highlightSpans(text, terms).map((s, i) => (s.mark ? <mark key={i}>{s.text}</mark> : <span key={i}>{s.text}</span>))}
    </>
  );
}
