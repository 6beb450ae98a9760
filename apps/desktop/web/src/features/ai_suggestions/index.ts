// Task and event suggestions of the AI features; the events arrive before the feature is built.
export const loadAiSuggestionEvents = () => import("./events");
