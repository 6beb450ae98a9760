// Signing out, the same everywhere it is offered.
import { CommandBridge } from "../bridge";
import { errorText, hooks, toLogin } from "../state";

export async function logout(): Promise<void> {
  await hooks.leaveVoice().catch(() => undefined);
  try {
    await CommandBridge.logout();
    toLogin();
  } catch (error) {
    toLogin(errorText(error));
  }
}
