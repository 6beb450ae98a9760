// Sign-in: the screen of phase "login" with its QR sign-in and the login-visibility question.
// The screen is the first thing a fresh start shows, so it comes with the main chunk.
import { slots } from "../../app/slots";
import SignInScreen from "./sign_in_screen";

export { newPasswordCheck } from "./new_password";
export { visibilityChannel, loginVisibilityDialog } from "./visibility";

slots.signIn = SignInScreen;
