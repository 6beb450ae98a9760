// A small streaming reader for the XML parts of zipped documents (workers have no DOM).

export type XmlToken =
  | { kind: "open"; name: string; selfClose: boolean; attrs: string }
  | { kind: "close"; name: string }
  | { kind: "text"; text: string };

const TOKEN = /<(\/?)(?:[A-Za-z_][\w.-]*:)?([A-Za-z_][\w.-]*)([^>]*?)(\/?)>|<[!?][^>]*>|([^<]+)/g;
const ENTITY = /&(#x[0-9a-fA-F]+|#\d+|amp|lt|gt|quot|apos);/g;
const NAMED: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

export function unescapeXml(text: string): string {
  return text.replace(ENTITY, (_m, e: string) => {
    if (e[0] !== "#") return NAMED[e] ?? "";
    const code = e[1] === "x" ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : "";
  });
}

/** Tags by local name (prefixes dropped), text unescaped; comments and declarations skipped. */
export function* xmlTokens(xml: string): Generator<XmlToken> {
  for (const m of xml.matchAll(TOKEN)) {
    const [, close, name, attrs, selfClose, text] = m;
    if (text !== undefined) yield { kind: "text", text: unescapeXml(text) };
    else if (name === undefined) continue;
    else if (close) yield { kind: "close", name };
    else yield { kind: "open", name, selfClose: !!selfClose, attrs: attrs ?? "" };
  }
}

export function attr(attrs: string, name: string): string | null {
  const m = new RegExp(`(?:^|\\s)(?:[\\w.-]+:)?${name}\\s*=\\s*("([^"]*)"|'([^']*)')`).exec(attrs);
  return m ? unescapeXml(m[2] ?? m[3] ?? "") : null;
}
