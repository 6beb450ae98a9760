import type { Rule } from "eslint";

declare const plugin: { meta: { name: string }; rules: { order: Rule.RuleModule; "no-cycle": Rule.RuleModule } };
export default plugin;
