// The features of the signed-in frame, installed when a user enters the application (see
// install.ts for the start-up ones). Screens still load lazily on first use.
import "./notifications";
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
