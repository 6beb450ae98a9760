// Signing out, the same everywhere it is offered (sidebar, profile menu, consent gate).
import { CommandBridge } from "../bridge";
import { hooks } from "./hooks";
import { errorText } from "./rest";
import { toLogin } from "./session_store";

export async function logout(): Promise<void> {
  await hooks.leaveVoice().catch(() => undefined);
  try {
    await CommandBridge.logout();
    toLogin();
  } catch (error) {
    // The sign-in screen then says why removing the stored login failed.
    toLogin(errorText(error));
  }
}
