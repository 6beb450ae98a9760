// The import rules of src/: features stand in layers that import only downward, and no
// module takes part in an import cycle. The order itself is the rule's option, written
// once in eslint.config.js.
import { existsSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import tseslint from "typescript-eslint";

const kExtensions = [".ts", ".tsx"];

/** The file a relative specifier names: itself, with .ts/.tsx, or the folder's index. */
function resolveSpecifier(fromFile, specifier) {
  if (!specifier.startsWith(".")) return null;
  const base = resolve(dirname(fromFile), specifier);
  const candidates = [base, ...kExtensions.map((e) => base + e), ...kExtensions.map((e) => join(base, "index" + e))];
  for (const c of candidates) {
    if (existsSync(c) && statSync(c).isFile()) return c;
  }
  return null;
}

/** The source root that holds a file: the nearest "src" folder above it. */
function sourceRoot(file) {
  const parts = file.split(sep);
  const at = parts.lastIndexOf("src");
  return at < 0 ? null : parts.slice(0, at + 1).join(sep);
}

/**
 * Where a file stands: the foundation folder, the app, a feature (with its folder), or the
 * entry files (main.tsx, features/install*.ts) that sit above everything.
 */
function placeOf(root, file) {
  const parts = relative(root, file).split(sep);
  if (parts.length < 2 || parts[0].startsWith("..")) return { kind: "top" };
  if (parts[0] === "app") return { kind: "app", module: parts.slice(1).join("/").replace(/\.tsx?$/, "") };
  if (parts[0] === "features") return parts.length === 2 ? { kind: "top" } : { kind: "feature", name: parts[1] };
  return { kind: "foundation", name: parts[0] };
}

/**
 * Every module specifier of a program: static imports, re-exports and `import()` with a
 * string, each with whether it is type-only (erased by the compiler).
 */
function specifiersOf(program) {
  const out = [];
  const visit = (node) => {
    if (!node || typeof node.type !== "string") return;
    switch (node.type) {
      case "ImportDeclaration":
        out.push({ node, source: node.source.value, typeOnly: node.importKind === "type" || (node.specifiers.length > 0 && node.specifiers.every((s) => s.importKind === "type")), dynamic: false });
        return;
      case "ExportNamedDeclaration":
      case "ExportAllDeclaration":
        if (node.source) out.push({ node, source: node.source.value, typeOnly: node.exportKind === "type" || (node.specifiers?.length > 0 && node.specifiers.every((s) => s.exportKind === "type")), dynamic: false });
        break;
      case "ImportExpression":
        if (node.source.type === "Literal" && typeof node.source.value === "string") out.push({ node, source: node.source.value, typeOnly: false, dynamic: true });
        break;
      case "TSImportType": {
        const arg = node.argument?.literal ?? node.argument;
        if (arg?.type === "Literal" && typeof arg.value === "string") out.push({ node, source: arg.value, typeOnly: true, dynamic: false });
        break;
      }
    }
    for (const key of Object.keys(node)) {
      if (key === "parent") continue;
      const child = node[key];
      if (Array.isArray(child)) child.forEach(visit);
      else if (child && typeof child.type === "string") visit(child);
    }
  };
  visit(program);
  return out;
}

const layerRule = {
  meta: {
    type: "problem",
    docs: { description: "Features import only lower layers; the foundation imports no feature; features reach app/ only through its registration modules." },
    schema: [
      {
        type: "object",
        properties: {
          layers: { type: "array", items: { type: "array", items: { type: "string" } } },
          foundation: { type: "array", items: { type: "string" } },
          offered: { type: "array", items: { type: "string" } },
        },
        required: ["layers", "foundation", "offered"],
        additionalProperties: false,
      },
    ],
    messages: {
      upward: "The feature '{{from}}' (layer {{fromLayer}}) may not import '{{to}}' (layer {{toLayer}}): features import lower layers only; reach it through a slot or an integration that app/ offers.",
      unlisted: "The feature folder '{{name}}' has no place in the layer order (eslint.config.js).",
      foundationUp: "src/{{from}}/ sits below every feature and the app; it may not import {{to}}.",
      appModule: "A feature reaches app/ only through {{offered}}; '{{module}}' is not one of them.",
    },
  },
  create(context) {
    const [{ layers, foundation, offered }] = context.options;
    const file = context.filename;
    const root = sourceRoot(file);
    if (!root) return {};
    const layerOf = new Map();
    layers.forEach((names, i) => names.forEach((n) => layerOf.set(n, i + 1)));
    const from = placeOf(root, file);
    const check = (node, specifier) => {
      const target = resolveSpecifier(file, specifier);
      if (!target || !target.startsWith(root + sep)) return;
      const to = placeOf(root, target);
      if (from.kind === "foundation" && foundation.includes(from.name)) {
        if (to.kind === "feature" || to.kind === "app" || to.kind === "top") context.report({ node, messageId: "foundationUp", data: { from: from.name, to: to.kind === "feature" ? `the feature '${to.name}'` : "the app" } });
        return;
      }
      if (from.kind !== "feature") return;
      if (to.kind === "app" || to.kind === "top") {
        const module = to.kind === "app" ? `app/${to.module}` : relative(root, target).replace(/\.tsx?$/, "");
        if (!offered.includes(module)) context.report({ node, messageId: "appModule", data: { module, offered: offered.join(", ") } });
        return;
      }
      if (to.kind !== "feature" || to.name === from.name) return;
      if (!layerOf.has(to.name)) return context.report({ node, messageId: "unlisted", data: { name: to.name } });
      const fromLayer = layerOf.get(from.name);
      const toLayer = layerOf.get(to.name);
      if (fromLayer !== undefined && toLayer >= fromLayer) context.report({ node, messageId: "upward", data: { from: from.name, to: to.name, fromLayer, toLayer } });
    };
    return {
      Program(node) {
        if (from.kind === "feature" && !layerOf.has(from.name)) context.report({ node, messageId: "unlisted", data: { name: from.name } });
        for (const s of specifiersOf(node)) check(s.node, s.source);
      },
    };
  },
};

// The module graph of a lint run, each file read once (again only when it changed): file ->
// the files its runtime imports name.
// Type-only imports are left out: the compiler erases them, so they order no evaluation
// and tie no chunk; the layer rule still places them. Dynamic imports count: a lazily
// loaded module that imports its loader back is still a circle in the design.
const graph = new Map();

function edgesOf(file, program) {
  const out = [];
  for (const s of specifiersOf(program)) {
    if (s.typeOnly) continue;
    const target = resolveSpecifier(file, s.source);
    if (target) out.push({ target, node: s.node });
  }
  return out;
}

function edgesOnDisk(file) {
  const changed = statSync(file).mtimeMs;
  let { targets, mtime } = graph.get(file) ?? {};
  if (!targets || mtime !== changed) {
    let program;
    try {
      program = tseslint.parser.parseForESLint(readFileSync(file, "utf8"), { sourceType: "module", ecmaFeatures: { jsx: file.endsWith(".tsx") } }).ast;
    } catch {
      program = null;
    }
    targets = program ? edgesOf(file, program).map((e) => e.target) : [];
    graph.set(file, { targets, mtime: changed });
  }
  return targets;
}

/** A path of imports from `start` back to `goal`, or null. */
function pathBack(start, goal, root) {
  const seen = new Set();
  const parent = new Map();
  const stack = [start];
  seen.add(start);
  while (stack.length > 0) {
    const file = stack.pop();
    if (file === goal) {
      const path = [];
      for (let f = file; f !== undefined; f = parent.get(f)) path.unshift(f);
      return path;
    }
    for (const next of edgesOnDisk(file)) {
      if (seen.has(next) || !next.startsWith(root + sep)) continue;
      seen.add(next);
      parent.set(next, file);
      stack.push(next);
    }
  }
  return null;
}

const cycleRule = {
  meta: {
    type: "problem",
    docs: { description: "No module of src/ takes part in an import cycle." },
    schema: [],
    messages: { cycle: "Import cycle: {{path}}." },
  },
  create(context) {
    const file = context.filename;
    const root = sourceRoot(file);
    if (!root) return {};
    return {
      Program(program) {
        const edges = edgesOf(file, program).filter((e) => e.target.startsWith(root + sep));
        const reported = new Set();
        for (const { target, node } of edges) {
          if (reported.has(target)) continue;
          reported.add(target);
          const back = target === file ? [file] : pathBack(target, file, root);
          if (back) context.report({ node, messageId: "cycle", data: { path: [file, ...back].map((f) => relative(root, f)).join(" → ") } });
        }
      },
    };
  },
};

export default {
  meta: { name: "layers" },
  rules: { order: layerRule, "no-cycle": cycleRule },
};
