// The lobby's call button rings through the calls feature, which registers itself here
// (calls builds on the voice room, so the voice room cannot import it).
let ringer: ((channelId: string) => void) | null = null;

export function setRinger(ring: (channelId: string) => void): void {
  ringer = ring;
}

export function ringCall(channelId: string): void {
  ringer?.(channelId);
}
