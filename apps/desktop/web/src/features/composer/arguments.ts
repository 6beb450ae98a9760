// Guidance for the arguments of a slash command: subcommands, the argument being typed and
// its choices.
import type { Candidate } from "./autocomplete";

export interface CommandChoice {
  name: string;
  value: string | number;
}

export interface CommandOption {
  type: string;
  name: string;
  description?: string;
  required?: boolean;
  choices?: CommandChoice[] | null;
  options?: CommandOption[] | null;
}

export interface ArgumentCommand {
  name: string;
  usage_hint?: string | null;
  options?: CommandOption[] | null;
}

const kTypeWords: Record<string, string> = { boolean: "예/아니오", integer: "정수", number: "숫자", user: "@사용자", channel: "#채널", string: "텍스트" };

const usageOf = (options: CommandOption[]) => options.map((o) => (o.required ? `<${o.name}>` : `[${o.name}]`)).join(" ");

export interface ArgumentHelp {
  candidates: Candidate[];
  hint?: string;
}

/** What to offer for `head`, the text before the caret, when it starts with a known command and a blank. */
export function argumentHelp(head: string, command: ArgumentCommand): ArgumentHelp | null {
  const word = `/${command.name.replace(/^\//, "")}`;
  const options = Array.isArray(command.options) ? command.options : [];
  if (!options.length || !head.startsWith(`${word} `)) return null;
  let rest = head.slice(word.length + 1);
  let prefix = `${word} `;
  let args = options;
  const subs = options.filter((o) => o.type === "subcommand");
  if (subs.length) {
    const space = rest.indexOf(" ");
    if (space < 0) {
      const typed = rest.toLowerCase();
      const candidates = subs
        .filter((s) => s.name.toLowerCase().startsWith(typed))
        .map((s) => ({ label: s.name, detail: s.description || undefined, insert: `${prefix}${s.name} `, hint: usageOf(s.options ?? []) }));
      return { candidates, hint: command.usage_hint ?? undefined };
    }
    const chosen = subs.find((s) => s.name.toLowerCase() === rest.slice(0, space).toLowerCase());
    if (!chosen) return { candidates: [], hint: `하위 명령: ${subs.map((s) => s.name).join(", ")}` };
    prefix += rest.slice(0, space + 1);
    rest = rest.slice(space + 1);
    args = (chosen.options ?? []).filter((o) => o.type !== "subcommand");
  }
  const tokens = rest.split(" ");
  const current = tokens.pop() ?? "";
  const before = tokens.filter(Boolean);
  const namedOf = (t: string) => /^([^:=\s]+)[:=]/.exec(t)?.[1]?.toLowerCase();
  const named = new Set(before.map(namedOf).filter((n): n is string => !!n));
  const positional = before.filter((t) => !namedOf(t)).length;
  let option: CommandOption | undefined;
  let value = current;
  const own = namedOf(current);
  if (own !== undefined && args.some((o) => o.name.toLowerCase() === own)) {
    option = args.find((o) => o.name.toLowerCase() === own);
    value = current.slice(own.length + 1);
  } else option = args.filter((o) => !named.has(o.name.toLowerCase()))[positional];
  if (!option) return { candidates: [] };
  const base = `${option.required ? "필수" : "선택"} · ${option.name}${option.description ? ` — ${option.description}` : ""}`;
  const choices = Array.isArray(option.choices) ? option.choices : [];
  const valueStart = prefix + rest.slice(0, rest.length - value.length);
  if (choices.length && !value) return { candidates: [], hint: `${base} · ${choices.map((c) => c.name).join(" | ")}` };
  if (choices.length) {
    const v = value.toLowerCase();
    const matches = choices.filter((c) => c.name.toLowerCase().startsWith(v) || String(c.value).toLowerCase().startsWith(v));
    if (matches.length)
      return {
        candidates: matches.map((c) => ({ label: c.name, detail: String(c.value) !== c.name ? String(c.value) : undefined, insert: `${valueStart}${c.value} ` })),
        hint: base,
      };
  }
  return { candidates: [], hint: `${base} (${kTypeWords[option.type] ?? kTypeWords.string})` };
}
