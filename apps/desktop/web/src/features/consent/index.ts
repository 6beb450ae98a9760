// The gate of the service terms and the overseas-transfer answers.
import { createElement } from "react";
import { slots } from "../../app/slots";
import { lazySlot, StartupScreen } from "../../ui";

export { acceptRecord, isComplete, kPushVersion, kAiVersion, type ConsentRecord } from "./record";

/** Asks the gate to open the answers for editing (the user menu's "국외 이전 동의 관리"). */
export const openTransferSettings = () => window.dispatchEvent(new Event("qv-transfer-settings"));

// The splash stays while the gate's code arrives, as it does while the record loads.
slots.consentGate = lazySlot(() => import("./consent_gate"), createElement(StartupScreen));
