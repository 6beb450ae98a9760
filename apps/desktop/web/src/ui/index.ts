// Shared interface elements.
export {};
