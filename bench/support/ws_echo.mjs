// A plain TLS WebSocket echo on loopback, the baseline of the relay benchmark: the dev server's
// own stack (node's HTTPS server and the same WebSocket package, no compression) without the
// pairing, so the two figures differ only by what the relay adds.
//   node ws_echo.mjs <home>
// Publishes its certificate under <home> as the dev server does (the client trusts it there),
// prints "port=<n>" once it listens and runs until killed.
import { createRequire } from "node:module";
import { createServer } from "node:https";

const devserver = new URL("../../tools/devserver/", import.meta.url);
const require = createRequire(new URL("package.json", devserver));
const { WebSocketServer } = require("ws");
const { makeCertificate, publishCertificate } = await import(new URL("dist/src/tls.js", devserver).href);

const home = process.argv[2];
if (!home) {
    console.error("usage: ws_echo.mjs <home>");
    process.exit(2);
}
const tls = makeCertificate();
const server = createServer({ key: tls.key, cert: tls.cert });
const wss = new WebSocketServer({ server, perMessageDeflate: false });
wss.on("connection", (ws) => {
    ws.on("message", (data, isBinary) => ws.send(data, { binary: isBinary }));
    ws.on("error", () => ws.terminate());
});
server.listen(0, "127.0.0.1", () => {
    const port = server.address().port;
    publishCertificate(tls.der, port, home);
    console.log(`port=${port}`);
});
process.on("SIGTERM", () => process.exit(0));
