declare module "tesseract.js-core/tesseract-core-lstm.js" {
  const factory: (options: { wasmBinary: Uint8Array; printErr: () => void; print: () => void }) => Promise<unknown>;
  export default factory;
}
