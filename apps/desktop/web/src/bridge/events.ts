// Native events the page listens to.
import { wire } from "./wire";

export const NativeEvent = {
  gatewayEvent: "gateway://event",
  gatewayStatus: "gateway://status",
  gatewayRetry: "gateway://retry",
  gatewayIdle: "gateway://idle",
  filesDrag: "files://drag",
  filesDropped: "files://dropped",
  cloudEvent: "cloud://event",
  transferEvent: "transfer://event",
  updateProgress: "update-progress",
} as const;

export function listen(name: string, listener: (payload: unknown) => void): () => void {
  return wire().listen(name, listener);
}
