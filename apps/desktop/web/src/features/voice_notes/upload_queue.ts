// Utterances waiting for upload: at most 12 waiting (the oldest gives way), 2 on their way.
export interface Upload {
  noteId: string;
  wav: Uint8Array;
  durationMs: number;
  endedAt: number;
}

export const kMaxWaiting = 12;
const kMaxInFlight = 2;

/** A failure saying the note is over: its other utterances are pointless. */
export function isNoteOver(error: unknown): boolean {
  const text = typeof error === "object" && error !== null && "message" in error ? String((error as { message: unknown }).message) : String(error);
  return /끝났|ended|409|conflict/i.test(text);
}

export class UploadQueue {
  private waiting: Upload[] = [];
  private inFlight = 0;

  constructor(
    private readonly send: (u: Upload) => Promise<void>,
    private readonly noteOver: (noteId: string) => void,
    private readonly changed: (pending: number) => void = () => undefined,
  ) {}

  get pending(): number {
    return this.waiting.length + this.inFlight;
  }

  push(u: Upload): void {
    this.waiting.push(u);
    if (this.waiting.length > kMaxWaiting) this.waiting.shift();
    this.pump();
  }

  private pump(): void {
    while (this.inFlight < kMaxInFlight && this.waiting.length > 0) {
      const u = this.waiting.shift() as Upload;
      this.inFlight++;
      this.send(u)
        .catch((e: unknown) => {
          if (isNoteOver(e)) {
            this.waiting = this.waiting.filter((w) => w.noteId !== u.noteId);
            this.noteOver(u.noteId);
          } else console.warn("voice note upload failed", e);
        })
        .finally(() => {
          this.inFlight--;
          this.pump();
          this.changed(this.pending);
        });
    }
    this.changed(this.pending);
  }
}
