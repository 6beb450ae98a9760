// A dev server on a free port with its certificate in a throwaway home folder.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { start } from "../../src/server.js";
import type { Running } from "../../src/server.js";
import { Client } from "./client.js";
import { kDemoAccounts } from "../../src/seed.js";

export interface Fixture {
    server: Running;
    client: Client;
    signIn(login: string): Promise<Client>;
    control(method: string, path: string, body?: unknown): Promise<any>;
    stop(): Promise<void>;
}

export async function startFixture(): Promise<Fixture> {
    const home = mkdtempSync(join(tmpdir(), "qz-devserver-test-"));
    const server = await start({ port: 0, home });
    const client = new Client(server.port, server.certificate);
    return {
        server,
        client,
        async signIn(login: string) {
            const demo = kDemoAccounts.find((a) => a.login === login)!;
            const a = await client.plain("POST", "/auth/login", { login, password: demo.password, client: "desktop", otp: null, email_code: null, new_password: null });
            if (a.status !== 200) throw new Error(`sign-in of ${login} failed: ${a.body.toString()}`);
            return client.withToken((a.json as { token: string }).token);
        },
        async control(method: string, path: string, body?: unknown) {
            const res = await fetch(`${server.control}${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) });
            return res.json();
        },
        async stop() {
            await server.close();
            rmSync(home, { recursive: true, force: true });
        },
    };
}

export interface SignedIn {
    fx: Fixture;
    admin: Client;
    jiwoo: Client;
}

/** A fresh server with the two everyday accounts signed in. */
export async function startSignedIn(): Promise<SignedIn> {
    const fx = await startFixture();
    return { fx, admin: await fx.signIn("admin"), jiwoo: await fx.signIn("jiwoo") };
}
