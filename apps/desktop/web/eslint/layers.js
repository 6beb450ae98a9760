// The import rules of src/: features stand in layers that import only downward, and no
// module takes part in an import cycle. The order itself is the rule's option, written
// once in eslint.config.js.
import { existsSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import ts from "typescript";

const kExtensions = [".ts", ".tsx"];

// Resolved specifiers of a lint run, by absolute base path.
const resolved = new Map();

/** The file a relative specifier names: itself, with .ts/.tsx, or the folder's index. */
function resolveSpecifier(fromFile, specifier) {
  if (!specifier.startsWith(".")) return null;
  const base = resolve(dirname(fromFile), specifier);
  if (!resolved.has(base)) {
    const candidates = [base, ...kExtensions.map((e) => base + e), ...kExtensions.map((e) => join(base, "index" + e))];
    resolved.set(base, candidates.find((c) => existsSync(c) && statSync(c).isFile()) ?? null);
  }
  return resolved.get(base);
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

// Both rules and the graph ask for the same files: each text is scanned once.
const parsed = new Map();

/**
 * Every module specifier of a file: static imports, re-exports, `import()` and `import("…")`
 * types with a string, each with whether it is type-only (erased by the compiler) and where
 * it is written. The compiler's own parser reads them: it is many times faster than building
 * an ESLint tree, and the cycle rule reads every file of src/ once.
 */
function specifiersOf(file, text) {
  const known = parsed.get(file);
  if (known?.text === text) return known.specifiers;
  const specifiers = scan(file, text);
  parsed.set(file, { text, specifiers });
  return specifiers;
}

function scan(file, text) {
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, false, file.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const out = [];
  const add = (node, literal, typeOnly) => {
    if (!literal || !ts.isStringLiteralLike(literal)) return;
    const start = source.getLineAndCharacterOfPosition(node.getStart(source));
    const end = source.getLineAndCharacterOfPosition(node.getEnd());
    out.push({ source: literal.text, typeOnly, loc: { start: { line: start.line + 1, column: start.character }, end: { line: end.line + 1, column: end.character } } });
  };
  const allTypes = (elements) => elements.length > 0 && elements.every((e) => e.isTypeOnly);
  const visit = (node) => {
    if (ts.isImportDeclaration(node)) {
      const clause = node.importClause;
      const named = clause?.namedBindings && ts.isNamedImports(clause.namedBindings) ? clause.namedBindings.elements : [];
      return add(node, node.moduleSpecifier, !!clause && (clause.isTypeOnly || (!clause.name && allTypes(named))));
    }
    if (ts.isExportDeclaration(node)) {
      const named = node.exportClause && ts.isNamedExports(node.exportClause) ? node.exportClause.elements : [];
      return add(node, node.moduleSpecifier, node.isTypeOnly || allTypes(named));
    }
    if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) add(node, node.arguments[0], false);
    else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument)) add(node, node.argument.literal, true);
    ts.forEachChild(node, visit);
  };
  visit(source);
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
    const check = (loc, specifier) => {
      const target = resolveSpecifier(file, specifier);
      if (!target || !target.startsWith(root + sep)) return;
      const to = placeOf(root, target);
      if (from.kind === "foundation" && foundation.includes(from.name)) {
        if (to.kind === "feature" || to.kind === "app" || to.kind === "top") context.report({ loc, messageId: "foundationUp", data: { from: from.name, to: to.kind === "feature" ? `the feature '${to.name}'` : "the app" } });
        return;
      }
      if (from.kind !== "feature") return;
      if (to.kind === "app" || to.kind === "top") {
        const module = to.kind === "app" ? `app/${to.module}` : relative(root, target).replace(/\.tsx?$/, "");
        if (!offered.includes(module)) context.report({ loc, messageId: "appModule", data: { module, offered: offered.join(", ") } });
        return;
      }
      if (to.kind !== "feature" || to.name === from.name) return;
      if (!layerOf.has(to.name)) return context.report({ loc, messageId: "unlisted", data: { name: to.name } });
      const fromLayer = layerOf.get(from.name);
      const toLayer = layerOf.get(to.name);
      if (fromLayer !== undefined && toLayer >= fromLayer) context.report({ loc, messageId: "upward", data: { from: from.name, to: to.name, fromLayer, toLayer } });
    };
    return {
      Program(node) {
        if (from.kind === "feature" && !layerOf.has(from.name)) context.report({ node, messageId: "unlisted", data: { name: from.name } });
        for (const s of specifiersOf(file, context.sourceCode.text)) check(s.loc, s.source);
      },
    };
  },
};

// The module graph of a lint run: file -> the files its runtime imports name, each file read
// from disk once, and replaced by its text as linted when ESLint reaches it (so an editor's
// unsaved text counts). Type-only imports are left out: the compiler erases them, so they
// order no evaluation and tie no chunk; the layer rule still places them. Dynamic imports
// count: a lazily loaded module that imports its loader back is still a circle.
const graph = new Map();

function runtimeEdges(file, text) {
  const out = [];
  for (const s of specifiersOf(file, text)) {
    const target = s.typeOnly ? null : resolveSpecifier(file, s.source);
    if (target) out.push({ target, loc: s.loc });
  }
  return out;
}

function edgesOnDisk(file) {
  let targets = graph.get(file);
  if (!targets) {
    targets = runtimeEdges(file, readFileSync(file, "utf8")).map((e) => e.target);
    graph.set(file, targets);
  }
  return targets;
}

/** A path of imports from `start` back to `goal` inside `root`, or null. */
function pathBack(start, goal, root) {
  const parent = new Map([[start, null]]);
  const stack = [start];
  while (stack.length > 0) {
    const file = stack.pop();
    if (file === goal) {
      const path = [];
      for (let f = file; f !== null; f = parent.get(f)) path.unshift(f);
      return path;
    }
    for (const next of edgesOnDisk(file)) {
      if (parent.has(next) || !next.startsWith(root + sep)) continue;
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
      Program() {
        const edges = runtimeEdges(file, context.sourceCode.text).filter((e) => e.target.startsWith(root + sep));
        graph.set(file, edges.map((e) => e.target));
        const reported = new Set();
        for (const { target, loc } of edges) {
          if (reported.has(target)) continue;
          reported.add(target);
          const back = pathBack(target, file, root);
          if (back) context.report({ loc, messageId: "cycle", data: { path: [file, ...back].map((f) => relative(root, f)).join(" → ") } });
        }
      },
    };
  },
};

export default {
  meta: { name: "layers" },
  rules: { order: layerRule, "no-cycle": cycleRule },
};
