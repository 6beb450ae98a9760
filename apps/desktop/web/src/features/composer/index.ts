// The composer of conversations and threads.
import { createElement, lazy, Suspense } from "react";
import { slots } from "../../app/slots";

export type { ComposerProps } from "./composer";
export { matchScore } from "./autocomplete";
export const Composer = lazy(() => import("./composer").then((m) => ({ default: m.RoomComposer })));

slots.composer = (props) => createElement(Suspense, null, createElement(Composer, props));
