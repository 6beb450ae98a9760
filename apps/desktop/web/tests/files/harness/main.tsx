// Mounts the file send dialog, a message's files, the transfer list and the activity view over
// the recorded ready snapshot, with the scripted native side. The test drives it through
// `window.__files` and `window.__fake`.
import "../../../src/styles/app.css";
import { createRoot } from "react-dom/client";
import { createFakeNative } from "../../../src/bridge/fake";
import { getState, sessionStore, useSession, type Message, type SessionState } from "../../../src/state";
import { pageFile, setPending, transferStore } from "../../../src/features/transfers";
import { FileSendDialog } from "../../../src/features/files/send_dialog";
import { MessageFiles } from "../../../src/features/files/message_files";
import { TransferList } from "../../../src/features/files/transfer_list";
import { DropOverlay } from "../../../src/features/files/drop_overlay";
import { ActivityView, ThreadsView } from "../../../src/features/threads/views";
import { ThreadPanel } from "../../../src/features/threads/thread_panel";
import { baseState, Ids } from "../../support/state_fixture";

const fake = createFakeNative().install(window);
sessionStore.setState({ ...baseState(), activeId: Ids.dm }, true);
transferStore.setState({ maxUpload: 25 * 1024 * 1024 });

// A 1x1 PNG, so thumbnails draw.
const png = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));
const photos = (n: number) => Array.from({ length: n }, (_, i) => pageFile(new File([png], `사진-${i + 1}.png`, { type: "image/png" })));

Object.assign(window, {
  __fake: fake,
  __files: {
    openPhotos: (n: number, draft = "") => setPending({ channelId: Ids.dm, files: photos(n), draft }),
    openFiles: (files: { name: string; size: number; type: string }[]) =>
      setPending({ channelId: Ids.dm, files: files.map((f, i) => ({ token: `picked-${i}`, name: f.name, size: f.size, content_type: f.type })) }),
    patch: (over: Partial<SessionState>) => sessionStore.setState(over),
    transfers: (over: Record<string, unknown>) => transferStore.setState(over),
    state: () => getState(),
    pending: () => transferStore.getState().pending,
  },
});

const params = new URLSearchParams(location.search);
const view = params.get("view");
const root = createRoot(document.getElementById("root") as HTMLElement);

let cards: Message[] = [];
let activity = false;
let threads = false;

function Panel() {
  const panel = useSession((s) => s.panel);
  return panel?.kind === "thread" ? (
    <aside style={{ position: "fixed", top: 0, right: 0, bottom: 0, width: 420, borderLeft: "1px solid #ddd", background: "#fff" }}>
      <ThreadPanel panel={panel} />
    </aside>
  ) : null;
}

function render() {
  root.render(
    <>
      {activity && <ActivityView />}
      {threads && (
        <div style={{ width: 820 }}>
          <ThreadsView />
        </div>
      )}
      <Panel />
      {cards.length > 0 && (
        <div style={{ padding: 16, display: "flex", flexDirection: "column", gap: 12, width: 480 }}>
          {cards.map((m) => (
            <MessageFiles key={m.id} message={m} />
          ))}
        </div>
      )}
      {view === "drop" && (
        <div style={{ position: "relative", height: 300 }}>
          <DropOverlay channelId={params.get("channel") ?? Ids.dm} />
        </div>
      )}
      <FileSendDialog />
      <TransferList />
    </>,
  );
}
render();
// Screens that load on mounting are shown once the test has scripted the native side.
Object.assign((window as unknown as { __files: object }).__files, {
  showCards: (list: Message[]) => {
    cards = list;
    render();
  },
  showActivity: () => {
    activity = true;
    render();
  },
  showThreads: () => {
    threads = true;
    render();
  },
});
