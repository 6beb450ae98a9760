// The login-visibility question: the channel every sign-in call carries, and the dialog that
// answers it. The dialog is built directly in the document, since it can open while the
// sign-in screen is busy or already gone.
import { Channel, CommandBridge, type VisibilityQuestion } from "../../bridge";
import { T } from "./texts";

export const kVisibilityDialogMs = 100_000;

type Choice = "online" | "offline" | "cancel";

/** Shows the dialog; true for offline, false for online, null for no choice. */
export function loginVisibilityDialog(invisible: boolean): Promise<boolean | null> {
  return new Promise((resolve) => {
    const backdrop = document.createElement("div");
    backdrop.className = "modal-backdrop";
    const dialog = document.createElement("div");
    dialog.className = "modal login-visibility";
    dialog.setAttribute("role", "dialog");
    dialog.setAttribute("aria-modal", "true");
    dialog.setAttribute("aria-labelledby", "login-visibility-title");
    dialog.setAttribute("aria-describedby", "login-visibility-text");
    const title = document.createElement("h2");
    title.id = "login-visibility-title";
    title.textContent = T.visibility.title;
    const text = document.createElement("p");
    text.id = "login-visibility-text";
    text.textContent = invisible ? T.visibility.whenInvisible : T.visibility.whenVisible;
    const actions = document.createElement("div");
    actions.className = "login-visibility-actions";
    dialog.append(title, text, actions);
    backdrop.append(dialog);

    let timer: ReturnType<typeof setTimeout> | null = null;
    const close = (choice: Choice | null) => {
      if (timer) clearTimeout(timer);
      timer = null;
      document.removeEventListener("keydown", onKey, true);
      backdrop.remove();
      resolve(choice === "offline" ? true : choice === "online" ? false : null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      close(null);
    };
    const preferred: Choice = invisible ? "offline" : "online";
    const buttons: [Choice, string][] = [
      ["online", T.visibility.online],
      ["offline", T.visibility.offline],
      ["cancel", T.visibility.cancel],
    ];
    let focus: HTMLButtonElement | null = null;
    for (const [value, label] of buttons) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = label;
      button.className = value === preferred ? "preferred" : value;
      button.addEventListener("click", () => close(value));
      actions.append(button);
      if (value === preferred) focus = button;
    }
    document.addEventListener("keydown", onKey, true);
    document.body.append(backdrop);
    focus?.focus();
    timer = setTimeout(() => close("cancel"), kVisibilityDialogMs);
  });
}

async function answer([id, invisible]: VisibilityQuestion): Promise<void> {
  let choice: boolean | null;
  try {
    choice = await loginVisibilityDialog(invisible === true);
  } catch {
    choice = null;
  }
  await CommandBridge.chooseLoginVisibility(id, choice).catch((e: unknown) => console.warn("visibility answer failed", e));
}

/** A new channel for one "login" or "qr_poll" call. */
export function visibilityChannel(): Channel<VisibilityQuestion> {
  return new Channel<VisibilityQuestion>((message) => {
    if (Array.isArray(message) && typeof message[0] === "string") void answer(message);
  });
}
