// Each feature puts its screens into their slots and its hooks into the integrations here,
// one line per feature, before the first render. Screens load lazily, so this stays small.
import "./updates";
import "./signin";
import "./consent";
import "./unread";
import "./notifications";
import "./transfers";
import "./folders";
import "./voice";
import "./calls";
import "./voice_notes";
import "./org";
import "./admin";
import "./me";
import "./planner";
import "./approvals";
import "./ai";
import "./notices";
import "./conversation";
import "./composer";
import "./sidebar";
import "./search";
import "./forward";
import "./saved";
import "./files";
import "./threads";
export {};
