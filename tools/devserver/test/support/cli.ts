// Command-line client for shell checks:
//   node dist/test/support/cli.js <port> <cert.der> <token> call <METHOD> <path> [json-body]
//   node dist/test/support/cli.js <port> <cert.der> <token> ready
// "call" prints the status and the opened JSON answer; "ready" prints the ready event's user.
import { Client } from "./client.js";

async function main(): Promise<number> {
    const [port, cert, token, what, ...rest] = process.argv.slice(2);
    if (!port || !cert || !token || !what) {
        console.error("usage: cli.js <port> <cert.der> <token> call <METHOD> <path> [json] | ready");
        return 2;
    }
    const client = new Client(Number(port), cert, token);
    if (what === "call") {
        const [method, path, body] = rest;
        const a = await client.sealed(method!, path!, body === undefined ? undefined : JSON.parse(body));
        console.log(`${a.status} ${a.plain.toString("utf8")}`);
        return 0;
    }
    if (what === "ready") {
        const g = await client.gateway();
        const ready = await g.event("ready", 10_000);
        console.log(`ready ${ready.d.me.user.username} channels=${ready.d.channels.length}`);
        g.close();
        return 0;
    }
    console.error(`unknown command ${what}`);
    return 2;
}

main().then((code) => process.exit(code), (e: unknown) => {
    console.error(e instanceof Error ? e.message : e);
    process.exit(1);
});
