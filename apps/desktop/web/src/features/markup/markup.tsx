// Message content: Markdown with mention chips, coloured text, merged table cells and links
// that only the system opener may follow. Written HTML is never interpreted.
import { Component, memo, useMemo, type ReactElement, type ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import rehypeSanitize from "rehype-sanitize";
import remarkGfm from "remark-gfm";
import { getState, openPanel, useSession, type Member, type UserGroup } from "../../state";
import { colorOf, mentionOf } from "./addresses";
import { MessageLink } from "./message_link";
import { kBroadcastNames, markMentions, type MentionNames } from "./mentions";
import { keepAddress, markupSchema } from "./schema";
import { rehypeMergedCells, remarkLiteralHtml } from "./tree_passes";

/** Renders a Markdown image; `src` is already filtered to the allowed schemes. */
export type ImageHook = (src: string, alt: string) => ReactNode;

// One lookup per member list, shared by every row that renders with it.
const namesCache = new WeakMap<Record<string, Member>, WeakMap<Record<string, UserGroup>, MentionNames>>();

function mentionNames(members: Record<string, Member>, groups: Record<string, UserGroup>): MentionNames {
  let byGroups = namesCache.get(members);
  if (!byGroups) namesCache.set(members, (byGroups = new WeakMap()));
  let names = byGroups.get(groups);
  if (!names) {
    const users = new Map<string, string>();
    for (const m of Object.values(members)) if (typeof m?.user?.username === "string") users.set(m.user.username.toLowerCase(), m.user.id);
    const handles = new Set<string>();
    for (const g of Object.values(groups)) if (typeof g?.handle === "string") handles.add(g.handle.toLowerCase());
    byGroups.set(groups, (names = { users, groups: handles }));
  }
  return names;
}

function MentionChip({ name, children }: { name: string; children?: ReactNode }) {
  const me = useSession((s) => s.me?.user.username.toLowerCase() ?? null);
  const userId = useSession((s) => mentionNames(s.members, s.groups).users.get(name) ?? null);
  const classes = ["mention"];
  if (kBroadcastNames.has(name) || name === me) classes.push("me");
  if (userId) classes.push("clickable");
  const open = userId ? () => openPanel({ kind: "profile", userId, back: getState().panel }) : undefined;
  return (
    <span className={classes.join(" ")} onClick={open}>
      {children}
    </span>
  );
}

const isWebImage = (src: string) => /^https?:/i.test(src);

function components(imageHook: ImageHook | undefined): Components {
  return {
    a: ({ href, children }) => {
      const target = href ?? "";
      const color = colorOf(target);
      if (color) return <span className="md-color" style={{ color }}>{children}</span>;
      const mention = mentionOf(target);
      if (mention !== null) return <MentionChip name={mention}>{children}</MentionChip>;
      return <MessageLink href={target}>{children}</MessageLink>;
    },
    img: ({ src, alt }) => {
      const address = typeof src === "string" ? src : "";
      const text = alt ?? "";
      if (imageHook) return /^notice:/i.test(address) ? imageHook(address, text) : text;
      if (!isWebImage(address)) return text;
      return <img className="md-img" src={address} alt={text} loading="lazy" referrerPolicy="no-referrer" draggable={false} />;
    },
  };
}

const kPlainComponents = components(undefined);
const kSchemaWeb = markupSchema(["http", "https"]);
const kSchemaHooked = markupSchema(["http", "https", "notice"]);

/** Shows the raw text when rendering fails, so one bad message never breaks its screen. */
class RawOnFailure extends Component<{ text: string; children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? <div className="md md-raw">{this.props.text}</div> : this.props.children;
  }
}

// Texts with none of Markdown's marks (nor a link's) come out as one paragraph of words and
// mentions; they skip the parser, which is most of the cost of drawing a new row.
const kMarked = /[\p{Cc}\\`*_[\]()<>#+\-.!|~&:/=$]/u;
const kPlainMention = /(?<![\p{L}\p{N}_@])@([A-Za-z0-9]+)(?![A-Za-z0-9])/gu;
const kStrayAt = /[\p{L}\p{N}_@]@/u;

function plainParagraph(text: string, names: MentionNames): ReactElement | null {
  if (text === "" || text !== text.trim() || kMarked.test(text) || kStrayAt.test(text)) return null;
  const parts: ReactNode[] = [];
  let last = 0;
  for (const m of text.matchAll(kPlainMention)) {
    const lower = (m[1] ?? "").toLowerCase();
    if (!(kBroadcastNames.has(lower) || names.users.has(lower) || names.groups.has(lower))) continue;
    if (m.index > last) parts.push(text.slice(last, m.index));
    parts.push(<MentionChip key={m.index} name={lower}>{m[0]}</MentionChip>);
    last = m.index + m[0].length;
  }
  if (last < text.length) parts.push(text.slice(last));
  return <p>{parts}</p>;
}

// Rendered markup of recent message texts, newest use last: rows scrolled back into view and
// the same text in several places are drawn without parsing again.
const kCachedTexts = 2_000;
const rendered = new Map<string, ReactElement>();

function markdown(source: string, imageHook: ImageHook | undefined, parts: Components): ReactElement {
  const draw = () =>
    Markdown({
      children: source,
      remarkPlugins: [remarkGfm, remarkLiteralHtml],
      remarkRehypeOptions: { clobberPrefix: "" },
      rehypePlugins: [rehypeMergedCells, [rehypeSanitize, imageHook ? kSchemaHooked : kSchemaWeb]],
      urlTransform: keepAddress,
      components: parts,
    });
  // A hook is the caller's own, so only the plain form is shared.
  if (imageHook) return draw();
  let out = rendered.get(source);
  if (out) rendered.delete(source);
  else out = draw();
  rendered.set(source, out);
  if (rendered.size > kCachedTexts) rendered.delete(rendered.keys().next().value as string);
  return out;
}

function Rendered({ text, imageHook }: { text: string; imageHook?: ImageHook }) {
  const names = useSession((s) => mentionNames(s.members, s.groups));
  const parts = useMemo(() => (imageHook ? components(imageHook) : kPlainComponents), [imageHook]);
  const tree = useMemo(() => {
    if (!imageHook) {
      const plain = plainParagraph(text, names);
      if (plain) return plain;
    }
    return markdown(markMentions(text, names), imageHook, parts);
  }, [text, names, imageHook, parts]);
  return <div className="md">{tree}</div>;
}

export const MessageMarkup = memo(function MessageMarkup({ text, imageHook }: { text: string; imageHook?: ImageHook }) {
  return (
    <RawOnFailure key={text} text={text}>
      <Rendered text={text} imageHook={imageHook} />
    </RawOnFailure>
  );
});
