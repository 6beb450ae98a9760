// Bytes of one of the program's own assets. The embedded web view cannot fetch() its app
// scheme, so binary assets are read with XMLHttpRequest, which it serves.
export function assetBytes(url: string): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    // eslint-disable-next-line no-restricted-globals -- own-origin assets, not a native call
    const xhr = new XMLHttpRequest();
    xhr.open("GET", url);
    xhr.responseType = "arraybuffer";
    xhr.onload = () =>
      (xhr.status === 200 || xhr.status === 0) && xhr.response instanceof ArrayBuffer
        ? resolve(new Uint8Array(xhr.response))
        : reject(new Error(`asset unavailable: ${xhr.status}`));
    xhr.onerror = () => reject(new Error("asset unavailable"));
    xhr.send();
  });
}
