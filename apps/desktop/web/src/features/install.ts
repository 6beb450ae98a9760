// Each feature puts its screens into their slots and its hooks into the integrations, one line
// per feature, before the first render. Only what the start-up and the sign-in screen need is
// installed here, with the main chunk: the update screen, sign-in, the consent gate, and the
// tray badge and transfer subscriptions that the root registers before the start-up sequence.
// The signed-in frame's features are in install_frame.ts, loaded on entering the application.
import "./updates";
import "./signin";
import "./consent";
import "./unread";
import "./transfers";
export {};
