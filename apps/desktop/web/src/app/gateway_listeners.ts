// The native events of the live connection, applied to the session store.
import { NativeEvent, listen } from "../bridge";
import { applyGatewayEvent, hooks, setConn, sessionStore, toLogin, type ServerEvent } from "../state";
import { afterEvent } from "./frame_loader";
import { T } from "./texts";

export function gatewayListeners(): () => void {
  const stops = [
    listen(NativeEvent.gatewayIdle, (p) => sessionStore.setState({ localIdle: p === true })),
    listen(NativeEvent.gatewayEvent, (p) => {
      if (typeof p !== "object" || p === null || typeof (p as ServerEvent).t !== "string") return;
      const event = p as ServerEvent;
      applyGatewayEvent(event);
      afterEvent(event);
    }),
    listen(NativeEvent.gatewayRetry, (p) => {
      const r = (p ?? {}) as { attempt?: unknown; delay_ms?: unknown };
      const attempt = typeof r.attempt === "number" ? r.attempt : 0;
      const delay = typeof r.delay_ms === "number" && r.delay_ms > 0 ? r.delay_ms : 0;
      sessionStore.setState({ connRetry: { attempt, at: Date.now() + delay } });
    }),
    listen(NativeEvent.gatewayStatus, (p) => {
      if (p === "unauthorized") {
        hooks.leaveVoice().then(
          () => toLogin(T.sessionExpired),
          () => toLogin(T.sessionExpired),
        );
      } else if (p === "connecting" || p === "connected" || p === "disconnected") {
        setConn(p);
      }
    }),
  ];
  return () => stops.forEach((stop) => stop());
}
