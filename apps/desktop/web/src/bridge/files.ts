// Copying files that exist only in the page (pasted or dropped) to the native side, and the
// two sends built on that.
import { invoke } from "./commands";

export const kPieceBytes = 1_048_576;

export interface PickedFile {
  token: string;
  name: string;
  size: number;
  content_type: string;
  /** Content held by the page itself; such a file is staged before it is used. */
  source?: Blob;
  inlineImage?: boolean;
}

export type SendMode = "server" | "p2p";

async function readPiece(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}

/** Stages one page file; the pieces go strictly one after another. */
export async function stageFile(file: PickedFile, staged: string[]): Promise<string> {
  if (!file.source) return file.token;
  const source = file.source;
  const token = await invoke<string>("begin_paste", { name: file.name, size: file.size, contentType: file.content_type });
  staged.push(token);
  for (let offset = 0; offset < file.size; offset += kPieceBytes) {
    const bytes = await readPiece(source.slice(offset, Math.min(offset + kPieceBytes, file.size)));
    await invoke<null>("append_paste", undefined, { bytes, headers: { "x-token": token, "x-offset": String(offset) } });
  }
  return token;
}

function forget(tokens: string[]): void {
  if (tokens.length === 0) return;
  invoke("forget_files", { tokens }).catch(() => undefined);
}

/** Uploads one file to server storage; answers the new attachment's id. */
export async function uploadPicked(channelId: string, file: PickedFile): Promise<string> {
  const staged: string[] = [];
  try {
    const token = await stageFile(file, staged);
    return await invoke<string>("upload_picked", { channelId, token });
  } finally {
    forget(staged);
  }
}

export interface SendFilesArgs {
  channelId: string;
  files: PickedFile[];
  mode: SendMode;
  content: string;
  threadId?: string | null;
  alsoInChannel?: boolean;
  replyTo?: string | null;
}

/** Sends picked files with an optional message; answers the sent message. */
export async function sendFiles(a: SendFilesArgs): Promise<unknown> {
  const staged: string[] = [];
  try {
    const tokens: string[] = [];
    for (const file of a.files) tokens.push(await stageFile(file, staged));
    const allImages = a.files.length > 0 && a.files.every((f) => f.inlineImage);
    const mode: SendMode = allImages ? "server" : a.mode;
    const args: Record<string, unknown> = { channelId: a.channelId, tokens, mode };
    if (mode === "p2p") {
      const images = tokens.filter((_, i) => a.files[i]?.inlineImage);
      args.tokens = tokens.filter((_, i) => !a.files[i]?.inlineImage);
      if (images.length > 0) args.imageTokens = images;
    }
    Object.assign(args, {
      content: a.content,
      replyTo: a.replyTo ?? null,
      threadId: a.threadId ?? null,
      alsoInChannel: a.alsoInChannel ?? false,
    });
    return await invoke("send_files", args);
  } catch (error) {
    forget(staged);
    throw error;
  }
}
