// Command line: `node dist/src/main.js [--port N] [--control-port N]`. The first line printed
// is machine-readable: "port=<n> control=<url>".
import { start } from "./server.js";
import { kDemoAccounts } from "./seed.js";

function option(args: string[], name: string, fallback: number): number {
    const i = args.indexOf(name);
    if (i < 0) return fallback;
    const v = Number(args[i + 1]);
    if (!Number.isInteger(v) || v < 0 || v > 65535) {
        console.error(`devserver: ${name} needs a port number`);
        process.exit(2);
    }
    return v;
}

async function main(): Promise<void> {
    const args = process.argv.slice(2);
    const running = await start({ port: option(args, "--port", 8443), controlPort: option(args, "--control-port", 0) });
    console.log(`port=${running.port} control=${running.control}`);
    console.log(`dev server: https://localhost:${running.port}  (certificate ${running.certificate})`);
    console.log("demo accounts (dev-only):");
    for (const a of kDemoAccounts) console.log(`  ${a.login.padEnd(8)} ${a.password.padEnd(12)} ${a.note}`);
    const stop = () => void running.close().then(() => process.exit(0));
    process.on("SIGINT", stop);
    process.on("SIGTERM", stop);
}

main().catch((e: unknown) => {
    console.error("devserver: could not start:", e instanceof Error ? e.message : e);
    process.exit(1);
});
