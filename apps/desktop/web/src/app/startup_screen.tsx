// The start-up splash, the same as the static one in index.html.
import { T } from "./texts";

export function StartupScreen() {
  return (
    <div className="qv-startup" role="status" aria-label={T.startupLabel}>
      <div className="qv-startup-status">
        <img src="/app-icon.svg" width="94" height="94" alt="" />
        <div className="qv-startup-dots">
          <span />
          <span />
          <span />
        </div>
      </div>
    </div>
  );
}
