// Parts of a message above and below its content: forwarded origin, command line and embeds.
import { useSession, type Message } from "../../state";
import { fullStamp, shortStamp } from "../../ui";
import { MessageLink, MessageMarkup } from "../markup";
import { kTexts } from "./texts";

interface EmbedField {
  name?: string | null;
  value?: string | null;
  inline?: boolean;
}

interface Embed {
  title?: string | null;
  description?: string | null;
  url?: string | null;
  color?: string | number | null;
  author_name?: string | null;
  fields?: EmbedField[] | null;
  footer?: string | null;
  image_url?: string | null;
  timestamp?: string | null;
}

const kColor = /^#[0-9a-fA-F]{6}$/;
const colorOf = (c: Embed["color"]) => (typeof c === "string" && kColor.test(c) ? c : typeof c === "number" && c >= 0 && c <= 0xffffff ? `#${c.toString(16).padStart(6, "0")}` : undefined);
const dateOf = (iso: string | null | undefined) => new Date(Date.parse(iso ?? "") || 0);

export function ForwardedFrom({ message: m }: { message: Message }) {
  const from = m.forwarded_from as { author_name?: string; created_at?: string } | null | undefined;
  if (!from) return null;
  return (
    <p className="forwarded">
      <span aria-hidden>↪</span> {`${from.author_name ?? ""}${kTexts.forwarded}`} <time>{shortStamp(dateOf(from.created_at))}</time>
    </p>
  );
}

export function CommandLine({ message: m }: { message: Message }) {
  const command = m.command as { user_id?: string; text?: string } | null | undefined;
  const name = useSession((s) => (command?.user_id ? s.members[command.user_id]?.user.display_name : undefined));
  if (!command?.text) return null;
  return (
    <p className="command-line">
      {`${name ?? kTexts.someone}${kTexts.used}`}
      <code>{command.text}</code>
      {kTexts.usedCommand}
    </p>
  );
}

export function Embeds({ message: m }: { message: Message }) {
  const embeds = (Array.isArray(m.embeds) ? m.embeds : []) as Embed[];
  const cards = embeds.filter((e) => !String(e?.url ?? "").startsWith("qz-voice-note:"));
  if (!cards.length) return null;
  return (
    <div className="embeds">
      {cards.map((e, i) => {
        const color = colorOf(e.color);
        const fields = Array.isArray(e.fields) ? e.fields : [];
        const image = typeof e.image_url === "string" && /^https?:/i.test(e.image_url) ? e.image_url : null;
        const footer = [e.footer ?? "", e.timestamp ? fullStamp(dateOf(e.timestamp)) : ""].filter(Boolean).join(" · ");
        return (
          <div key={i} className="embed" style={color ? { borderLeftColor: color } : undefined}>
            {e.author_name && <p className="embed-author">{e.author_name}</p>}
            {e.title && <p className="embed-title">{e.url ? <MessageLink href={e.url}>{e.title}</MessageLink> : e.title}</p>}
            {e.description && <MessageMarkup text={e.description} />}
            {fields.length > 0 && (
              <div className="embed-fields">
                {fields.map((f, k) => (
                  <div key={k} className={f.inline ? "embed-field inline" : "embed-field"}>
                    {f.name && <b>{f.name}</b>}
                    {f.value && <MessageMarkup text={f.value} />}
                  </div>
                ))}
              </div>
            )}
            {image && <img className="embed-image" src={image} alt="" loading="lazy" referrerPolicy="no-referrer" />}
            {footer && <p className="embed-footer">{footer}</p>}
          </div>
        );
      })}
    </div>
  );
}
