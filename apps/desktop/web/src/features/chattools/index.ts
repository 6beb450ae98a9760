// Polls and ladder games: their cards in messages and the creation sheet of the composer.
import { lazy } from "react";
import { kTexts } from "./texts";

export type { ToolContext } from "./create_sheet";
export const ChatToolCard = lazy(() => import("./cards").then((m) => ({ default: m.ChatToolCard })));
export const CreateSheet = lazy(() => import("./create_sheet").then((m) => ({ default: m.CreateSheet })));
export const kToolButtonTitle = kTexts.sheet;
