import { createRoot } from "react-dom/client";
import "./styles/app.css";
import "./features/install";
import { AppRoot } from "./app/app_root";

// The web view's own context menu offers reload and inspect; the interface has none.
document.addEventListener("contextmenu", (event) => event.preventDefault(), { capture: true });

const root = document.getElementById("root");
if (root) createRoot(root).render(<AppRoot />);
