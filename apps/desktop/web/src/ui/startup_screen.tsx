// The start-up splash, the same as the static one in index.html; also the fallback of the
// screens that load before the application shows.
const kStartupLabel = "Norvale Kelvo 시작 중";

export function StartupScreen() {
  return (
    <div className="qv-startup" role="status" aria-label={kStartupLabel}>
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
