// Sign-in: the screen of phase "login" with its QR sign-in and the login-visibility question.
import { slots } from "../../app/slots";
import { lazySlot } from "../../ui";

export { newPasswordCheck } from "./new_password";
export { visibilityChannel, loginVisibilityDialog } from "./visibility";

slots.signIn = lazySlot(() => import("./sign_in_screen"));
