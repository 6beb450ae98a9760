// The start-up sequence: the start-up update, then the stored login, once per page load.
import { CommandBridge } from "../bridge";
import { errorText, getState, startSession, toLogin, type Me } from "../state";
import { integrations } from "./integrations";
import { T } from "./texts";

let running = false;

export async function sessionBoot(): Promise<void> {
  if (running || getState().phase !== "boot") return;
  running = true;
  try {
    await integrations.startupUpdate().catch((e: unknown) => console.warn("startup update failed", errorText(e)));
    const info = (await CommandBridge.restoreSession()) as { server_url: string; me: Me } | null;
    if (info && typeof info === "object" && typeof info.server_url === "string" && info.me) startSession(info.server_url, info.me);
    else toLogin();
  } catch (error) {
    toLogin(T.cannotReach + errorText(error));
  } finally {
    running = false;
  }
}
