// JSON text read with integers kept exact: permission sets are u64, which JavaScript numbers
// cannot hold past 2^53. Integers become bigint, other numbers number; everything else as
// JSON.parse gives it. Throws SyntaxError on malformed text.

export type ExactJson = null | boolean | number | bigint | string | ExactJson[] | { [key: string]: ExactJson };

/** Nesting deeper than this is refused, so hostile input cannot exhaust the stack. */
const kMaxDepth = 128;

export function parseExact(text: string): ExactJson {
    let i = 0;
    const fail = (): never => {
        throw new SyntaxError(`bad JSON at ${i}`);
    };
    const space = () => {
        while (i < text.length && " \t\n\r".includes(text[i]!)) i++;
    };
    const string = (): string => {
        const start = i;
        i++;
        while (i < text.length && text[i] !== '"') i += text[i] === "\\" ? 2 : 1;
        if (i >= text.length) fail();
        i++;
        return JSON.parse(text.slice(start, i)) as string;
    };
    const value = (depth: number): ExactJson => {
        if (depth > kMaxDepth) fail();
        space();
        const c = text[i];
        if (c === '"') return string();
        if (c === "{") {
            i++;
            const out: { [key: string]: ExactJson } = {};
            space();
            if (text[i] === "}") return i++, out;
            for (;;) {
                space();
                if (text[i] !== '"') fail();
                const key = string();
                space();
                if (text[i++] !== ":") fail();
                out[key] = value(depth + 1);
                space();
                if (text[i] === ",") { i++; continue; }
                if (text[i++] !== "}") fail();
                return out;
            }
        }
        if (c === "[") {
            i++;
            const out: ExactJson[] = [];
            space();
            if (text[i] === "]") return i++, out;
            for (;;) {
                out.push(value(depth + 1));
                space();
                if (text[i] === ",") { i++; continue; }
                if (text[i++] !== "]") fail();
                return out;
            }
        }
        for (const [word, v] of [["true", true], ["false", false], ["null", null]] as const) {
            if (text.startsWith(word, i)) return (i += word.length), v;
        }
        const m = /^-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?/.exec(text.slice(i, i + 400));
        if (!m) return fail();
        i += m[0].length;
        return m[2] === undefined && m[3] === undefined ? BigInt(m[0]) : Number(m[0]);
    };
    const v = value(0);
    space();
    if (i !== text.length) fail();
    return v;
}
