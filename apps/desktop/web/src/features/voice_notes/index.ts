// Voice notes and live captions: the note store, its gateway events and the recording rule.
import { integrations } from "../../app/integrations";
import { watchVoiceNotes } from "./store";

export const loadVoiceNoteEvents = () => import("./events");
export {
  voiceNoteStore,
  startNote,
  stopNote,
  summarizeNote,
  loadNote,
  noteLink,
  loadAiStatus,
  setCaptions,
  setCaptionLang,
  setSpeakLang,
  groupTurns,
  captionText,
  onLine,
  isUuid,
  type VoiceNote,
  type VoiceNoteLine,
  type VoiceNoteState,
  type Turn,
} from "./store";

integrations.subscriptions.push(watchVoiceNotes);
