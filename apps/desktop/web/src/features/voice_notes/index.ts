// Voice notes and live captions; the events arrive before the feature is built.
export const loadVoiceNoteEvents = () => import("./events");
