// The root component: registers the subscriptions, runs the start-up sequence and shows
// the screen of the current phase.
export function AppRoot() {
  return (
    <div className="qv-startup" role="status" aria-label="Norvale Kelvo 시작 중">
      <div className="qv-startup-status">
        <img src="/app-icon.svg" width="94" height="94" alt="" />
        <div className="qv-startup-dots"><span></span><span></span><span></span></div>
      </div>
    </div>
  );
}
