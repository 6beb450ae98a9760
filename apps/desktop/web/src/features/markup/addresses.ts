// Which link targets may leave the page, and in what form.

const kColor = /^#color-([0-9a-fA-F]{6})$/;
const kMention = "mention:";

export type LinkKind = "web" | "mail" | "other";

export function colorOf(href: string): string | null {
  const m = kColor.exec(href);
  return m ? `#${m[1]}` : null;
}

export function mentionOf(href: string): string | null {
  return href.startsWith(kMention) ? href.slice(kMention.length) : null;
}

export function linkKind(href: string): LinkKind {
  const scheme = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(href)?.[1]?.toLowerCase();
  if (scheme === "http" || scheme === "https") return "web";
  if (scheme === "mailto") return "mail";
  return "other";
}

/** Percent-decoding that leaves a malformed escape as written instead of throwing. */
function decode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** The address a copy button copies: the link for web links, the bare mail address for mail links. */
export function copyAddress(href: string): string | null {
  const kind = linkKind(href);
  if (kind === "web") return href;
  if (kind !== "mail") return null;
  const address = href.slice("mailto:".length).split(/[?#]/, 1)[0] ?? "";
  return decode(address).replace(/[\r\n]/g, "").trim();
}

const kMailFields = ["subject", "body", "cc", "bcc"];

/**
 * A mail link rebuilt from its address and the subject, body, cc and bcc fields only, so an
 * author cannot smuggle fields such as attach= to the mail program.
 */
export function rebuildMailto(href: string): string {
  const rest = href.slice("mailto:".length).split("#", 1)[0] ?? "";
  const q = rest.indexOf("?");
  const address = copyAddress(href) ?? "";
  const fields = new Map<string, string>();
  if (q >= 0) {
    for (const pair of rest.slice(q + 1).split("&")) {
      const eq = pair.indexOf("=");
      const key = decode(eq < 0 ? pair : pair.slice(0, eq)).toLowerCase();
      if (kMailFields.includes(key) && !fields.has(key)) fields.set(key, decode(eq < 0 ? "" : pair.slice(eq + 1)));
    }
  }
  const encodeAddress = (a: string) => encodeURIComponent(a).replace(/%40/g, "@").replace(/%2C/gi, ",");
  const query = kMailFields.filter((k) => fields.has(k)).map((k) => `${k}=${encodeURIComponent(fields.get(k) ?? "")}`);
  return `mailto:${encodeAddress(address)}${query.length ? `?${query.join("&")}` : ""}`;
}

/** The address handed to the system opener, or null when the link must stay inert. */
export function openerTarget(href: string): string | null {
  const kind = linkKind(href);
  if (kind === "web") return href;
  if (kind === "mail") return rebuildMailto(href);
  return null;
}
