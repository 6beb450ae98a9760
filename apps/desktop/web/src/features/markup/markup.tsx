// Message content: Markdown with mention chips, coloured text, merged table cells and links
// that only the system opener may follow. Written HTML is never interpreted.
import { Component, memo, useMemo, type ReactNode } from "react";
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

function Rendered({ text, imageHook }: { text: string; imageHook?: ImageHook }) {
  const names = useSession((s) => mentionNames(s.members, s.groups));
  const source = useMemo(() => markMentions(text, names), [text, names]);
  const parts = useMemo(() => (imageHook ? components(imageHook) : kPlainComponents), [imageHook]);
  return (
    <div className="md">
      <Markdown
        remarkPlugins={[remarkGfm, remarkLiteralHtml]}
        remarkRehypeOptions={{ clobberPrefix: "" }}
        rehypePlugins={[rehypeMergedCells, [rehypeSanitize, imageHook ? kSchemaHooked : kSchemaWeb]]}
        urlTransform={keepAddress}
        components={parts}
      >
        {source}
      </Markdown>
    </div>
  );
}

export const MessageMarkup = memo(function MessageMarkup({ text, imageHook }: { text: string; imageHook?: ImageHook }) {
  return (
    <RawOnFailure key={text} text={text}>
      <Rendered text={text} imageHook={imageHook} />
    </RawOnFailure>
  );
});
