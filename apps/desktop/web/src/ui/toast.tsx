// The one toast of the application, drawn above the page: any screen shows a short message
// through `showToast`; the root draws it with `ToastHost`.
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { onSessionReset } from "../state";

export interface ToastData {
  id: number;
  text: string;
  action?: { label: string; run: () => void };
}

export const kToastMs = 4_500;

export const toastStore = createStore<{ toast: ToastData | null }>(() => ({ toast: null }));

let nextToast = 1;
let toastTimer: ReturnType<typeof setTimeout> | null = null;

/** Shows one short message; a new one replaces the old; it closes after 4.5 s. */
export function showToast(text: string, action?: ToastData["action"]): void {
  const toast: ToastData = action ? { id: nextToast++, text, action } : { id: nextToast++, text };
  toastStore.setState({ toast });
  if (toastTimer) clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    if (toastStore.getState().toast?.id === toast.id) toastStore.setState({ toast: null });
  }, kToastMs);
}

export function closeToast(): void {
  if (toastTimer) clearTimeout(toastTimer);
  toastTimer = null;
  toastStore.setState({ toast: null });
}

// A message of one user is not shown to the next.
onSessionReset(closeToast);

export function Toast({ toast, onClose }: { toast: ToastData | null; onClose: () => void }) {
  if (!toast) return null;
  return (
    <div className="planner-toast" role="status">
      <span className="toast-icon" aria-hidden="true">
        ℹ
      </span>
      <span className="toast-text">{toast.text}</span>
      {toast.action && (
        <button
          type="button"
          onClick={() => {
            toast.action?.run();
            onClose();
          }}
        >
          {toast.action.label}
        </button>
      )}
      <button type="button" className="toast-close" onClick={onClose}>
        닫기
      </button>
    </div>
  );
}

/** The application's toast, as `showToast` last set it. */
export function ToastHost() {
  const toast = useStore(toastStore, (s) => s.toast);
  return <Toast toast={toast} onClose={closeToast} />;
}
