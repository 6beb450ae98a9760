import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import layers from "./eslint/layers.js";

// Only src/bridge/ may reach the native side: invoke commands, hear events, read raw
// answers or open addresses. Everything else goes through the bridge's index.
const nativeGlobals = [
  { name: "__QZ_BRIDGE__", message: "Only src/bridge/ talks to the native side." },
  { name: "qt", message: "Only src/bridge/ talks to the native side." },
  { name: "XMLHttpRequest", message: "Raw answers are read in src/bridge/." },
  { name: "fetch", message: "Requests go through the bridge (api_call)." },
  { name: "WebSocket", message: "The gateway lives on the native side." },
];
const nativeProperties = [
  { object: "window", property: "__QZ_BRIDGE__", message: "Only src/bridge/ talks to the native side." },
  { object: "globalThis", property: "__QZ_BRIDGE__", message: "Only src/bridge/ talks to the native side." },
  { object: "window", property: "qt", message: "Only src/bridge/ talks to the native side." },
  { object: "window", property: "open", message: "Addresses are opened through the bridge." },
  { object: "globalThis", property: "qt", message: "Only src/bridge/ talks to the native side." },
];
const bridgeInsides = {
  regex: "(^|/)bridge/(?!index$).+",
  message: "Import the bridge through its index (src/bridge/index.ts).",
};
const featureInsides = {
  // From a feature, a sibling feature is reached through its index only.
  regex: "^\\.\\./[^./][^/]*/.+",
  message: "Import another feature through its index.ts only.",
};
const foreignFeatureInsides = {
  regex: "(^|/)features/[^/]+/.+",
  message: "Import a feature through its index.ts only.",
};

// The features in layers, lowest first (the web README says why each stands where it does).
// A feature imports state/, ui/, bridge/ and the features of lower layers; a lower one reaches
// a higher one through a slot or an integration that app/ offers, which the higher one fills
// when it is installed.
const kLayers = [
  // What a message or a document contains.
  ["markup", "chattools", "receipts", "transfers"],
  // Documents and media, drawn with the markup.
  ["viewer"],
  // People and the organisation, and the self-contained services.
  ["org", "planner", "folders", "unread", "consent", "updates"],
  // Administration over the people, the assistant over documents and plans, settings, sign-in.
  ["admin", "ai", "notifications", "signin"],
  // The rooms and what their messages carry.
  ["conversation", "files", "notices", "ai_suggestions", "voice"],
  // What builds on a room.
  ["composer", "calls", "voice_notes"],
  // Navigation and the user's own panel.
  ["sidebar", "me"],
  // Finding and reusing messages.
  ["search", "threads", "forward"],
  // Work screens and collections.
  ["saved", "approvals"],
];
const kLayerOrder = {
  layers: kLayers,
  // Below every feature; app/ and the entry files above them all.
  foundation: ["state", "ui", "bridge", "workers"],
  // The registration points of app/ that a feature may fill.
  offered: ["app/slots", "app/integrations"],
};

export default tseslint.config(
  { ignores: ["dist/", "node_modules/", "test-output/"] },
  js.configs.recommended,
  ...tseslint.configs.strict,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    languageOptions: { globals: { ...globals.browser } },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/bridge/**"],
    rules: {
      "no-restricted-globals": ["error", ...nativeGlobals],
      "no-restricted-properties": ["error", ...nativeProperties],
      "no-restricted-imports": ["error", { patterns: [bridgeInsides, foreignFeatureInsides] }],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { layers },
    rules: { "layers/order": ["error", kLayerOrder], "layers/no-cycle": "error" },
  },
  {
    files: ["src/features/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [bridgeInsides, featureInsides, foreignFeatureInsides] }],
    },
  },
  {
    files: ["src/workers/**/*.ts"],
    languageOptions: { globals: { ...globals.worker } },
  },
  {
    files: ["tests/**/*.{ts,tsx}", "*.config.{js,ts}", "scripts/**/*.{js,mjs,ts}"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
    // Fixtures index into tables they just built.
    rules: { "@typescript-eslint/no-non-null-assertion": "off" },
  },
);
