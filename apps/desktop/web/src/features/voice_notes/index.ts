// Voice notes and live captions: the note store, its gateway events and the recording rule.
import { lazy } from "react";
import { integrations } from "../../app/integrations";
import { slots } from "../../app/slots";
import { onSessionReset, setModal } from "../../state";
import { voiceExtensions } from "../voice";
import { aiConsentAnswered, noteLink, resetVoiceNotes, watchVoiceNotes } from "./store";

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

// A "qz-voice-note:{id}" link in a message opens its note here.
integrations.openVoiceNote = (href) => {
  const id = noteLink(href);
  if (id) setModal({ kind: "voiceNote", noteId: id });
  return id !== null;
};

const view = <K extends "CallBanner" | "LobbyBanner" | "Control" | "Captions" | "GalleryTile">(name: K) =>
  lazy(() => import("./views").then((m) => ({ default: m[name] })));

voiceExtensions.callBanner = view("CallBanner");
voiceExtensions.lobbyBanner = view("LobbyBanner");
voiceExtensions.control = view("Control");
voiceExtensions.captions = view("Captions");
voiceExtensions.galleryTile = view("GalleryTile");
slots.modals.voiceNote = lazy(() => import("./views"));
integrations.subscriptions.push(watchVoiceNotes);
integrations.consentAnswered.push(aiConsentAnswered);
onSessionReset(resetVoiceNotes);
