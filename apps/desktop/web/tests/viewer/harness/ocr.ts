// Asks a fresh receipt worker for one image's total (null for no answer in 30 s).
export function readReceiptTotal(image: Blob): Promise<string | null> {
  const worker = new Worker(new URL("../../../src/workers/receipt.worker.ts", import.meta.url), { type: "module" });
  return new Promise<string | null>((resolve) => {
    const timer = setTimeout(() => resolve(null), 30_000);
    worker.onmessage = (e: MessageEvent<string | null>) => {
      clearTimeout(timer);
      resolve(e.data);
    };
    worker.onerror = () => resolve(null);
    worker.postMessage(image);
  }).finally(() => worker.terminate());
}
