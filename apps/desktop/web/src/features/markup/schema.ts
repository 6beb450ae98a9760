// The sanitiser's allow-list: GitHub-flavoured elements only, and only safe addresses.
import { defaultSchema, type Options as Schema } from "rehype-sanitize";

const kTags = [
  "a", "blockquote", "br", "code", "del", "em", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "img",
  "input", "li", "ol", "p", "pre", "section", "strong", "sup", "table", "tbody", "td", "th",
  "thead", "tr", "ul",
];

const kCommon = ["align", "alt", "checked", "colSpan", "rowSpan", "id", "title", "start"];

export function markupSchema(imageSchemes: string[]): Schema {
  const attrs = defaultSchema.attributes ?? {};
  return {
    ...defaultSchema,
    tagNames: kTags,
    attributes: {
      a: attrs.a ?? [],
      code: attrs.code ?? [],
      h2: attrs.h2 ?? [],
      img: ["src"],
      input: attrs.input ?? [],
      li: attrs.li ?? [],
      ol: attrs.ol ?? [],
      section: attrs.section ?? [],
      ul: attrs.ul ?? [],
      "*": kCommon,
    },
    protocols: { href: ["http", "https", "mailto", "mention", "qz-voice-note"], src: imageSchemes },
    strip: ["script", "style", "template"],
  };
}

/** The renderer's address filter: what survives sanitising, minus anything not ours. */
export function keepAddress(url: string, key: string): string {
  const scheme = /^([^:/?#]+):/.exec(url)?.[1]?.toLowerCase();
  if (scheme === undefined) return key === "href" && url.startsWith("#") ? url : "";
  const allowed = key === "src" ? ["http", "https", "notice"] : ["http", "https", "mailto", "mention", "qz-voice-note"];
  return allowed.includes(scheme) ? url : "";
}
