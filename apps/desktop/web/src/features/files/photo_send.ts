// Photos sent by server in messages of ten: each photo uploaded once (a retry reuses the
// uploads of an earlier attempt), then each batch posted as one message.
import { errorText } from "../../state";
import type { PendingFile } from "../transfers";
import { batches } from "./logic";
import { T } from "./texts";

export interface PhotoSteps {
  upload: (file: PendingFile) => Promise<string>;
  /** Posts one batch; `first` carries the text and the reply. */
  post: (attachmentIds: string[], first: boolean) => Promise<void>;
  progress: (text: string) => void;
  /** Asked between uploads; true stops the send. */
  stopped: () => boolean;
  /** The batch's files were posted and leave the dialog. */
  posted: (files: PendingFile[], first: boolean) => void;
}

export interface PhotoRun {
  /** Uploads made so far, by file token; kept across attempts of one dialog. */
  uploads: Map<string, string>;
  /** Photos posted so far by this dialog, across attempts. */
  sent: number;
}

export class PhotoSendError extends Error {}

/** Posts the photos; on failure throws with the error text already prefixed by the counts. */
export async function sendPhotos(files: readonly PendingFile[], run: PhotoRun, steps: PhotoSteps): Promise<number> {
  if (files.length < 1 || files.length > 100) throw new PhotoSendError(T.photoCount);
  const total = files.length;
  let sent = 0;
  let uploaded = files.filter((f) => run.uploads.has(f.token)).length;
  const fail = (text: string): never => {
    throw new PhotoSendError(run.sent > 0 ? T.partial(run.sent, total - sent) + text : text);
  };
  for (const batch of batches(files)) {
    const ids: string[] = [];
    for (const file of batch) {
      let id = run.uploads.get(file.token);
      if (!id) {
        if (steps.stopped()) fail(T.stopped);
        steps.progress(T.photoUpload(uploaded + 1, total, file.name));
        try {
          id = await steps.upload(file);
        } catch (e) {
          fail(errorText(e));
        }
        run.uploads.set(file.token, id as string);
        uploaded++;
      }
      ids.push(id as string);
    }
    steps.progress(T.photoPosting(uploaded, total));
    const first = run.sent === 0;
    try {
      await steps.post(ids, first);
    } catch (e) {
      fail(errorText(e));
    }
    sent += batch.length;
    run.sent += batch.length;
    steps.posted(batch, first);
  }
  return sent;
}
