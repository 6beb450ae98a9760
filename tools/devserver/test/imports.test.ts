// The server's modules import one way: no module reaches itself again through its imports,
// type-only imports included, so each part can be read and tested without the ones above it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const src = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "src");

function sources(dir: string): string[] {
    return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
        e.isDirectory() ? sources(join(dir, e.name)) : e.name.endsWith(".ts") ? [join(dir, e.name)] : []);
}

/** The relative imports and re-exports of one module, as absolute .ts paths. */
function importsOf(file: string, text: string): string[] {
    const from = /\b(?:import|export)\b[^;'"]*?\bfrom\s*["'](\.[^"']+)["']|\bimport\s*\(\s*["'](\.[^"']+)["']/g;
    return [...text.matchAll(from)].map((m) => resolve(dirname(file), (m[1] ?? m[2])!.replace(/\.js$/, ".ts")));
}

/** The first circle found, as a list of modules ending where it began; null when there is none. */
function findCircle(graph: Map<string, string[]>): string[] | null {
    const done = new Set<string>();
    const path: string[] = [];
    const visit = (f: string): string[] | null => {
        const at = path.indexOf(f);
        if (at >= 0) return [...path.slice(at), f];
        if (done.has(f) || !graph.has(f)) return null;
        path.push(f);
        for (const next of graph.get(f)!) {
            const circle = visit(next);
            if (circle) return circle;
        }
        path.pop();
        done.add(f);
        return null;
    };
    for (const f of graph.keys()) {
        const circle = visit(f);
        if (circle) return circle;
    }
    return null;
}

test("import circles", async (t) => {
    await t.test("every form of relative import is read, packages are not", () => {
        const text = [
            `import type { A } from "./a.js";`,
            `import {\n    b,\n    c,\n} from "../b.js";`,
            `export { d } from "./rest/d.js";`,
            `import { WebSocket } from "ws";`,
            `const e = await import("./e.js");`,
        ].join("\n");
        assert.deepEqual(importsOf("/s/x.ts", text), ["/s/a.ts", "/b.ts", "/s/rest/d.ts", "/s/e.ts"]);
    });

    await t.test("a circle is found wherever it starts, and a one-way graph has none", () => {
        const graph = new Map([["/d.ts", ["/a.ts"]], ["/a.ts", ["/b.ts"]], ["/b.ts", ["/c.ts"]], ["/c.ts", ["/a.ts"]]]);
        assert.deepEqual(findCircle(graph), ["/a.ts", "/b.ts", "/c.ts", "/a.ts"]);
        assert.equal(findCircle(new Map([["/a.ts", ["/b.ts", "/c.ts"]], ["/b.ts", ["/c.ts"]], ["/c.ts", []]])), null);
    });

    await t.test("src has none", () => {
        const graph = new Map(sources(src).map((f) => [f, importsOf(f, readFileSync(f, "utf8"))]));
        assert.ok(graph.size > 20 && [...graph.values()].some((deps) => deps.length > 0), "the modules and their imports were found");
        const circle = findCircle(graph);
        assert.equal(circle?.map((f) => relative(src, f)).join(" → ") ?? null, null);
    });
});
