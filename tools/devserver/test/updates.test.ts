import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startFixture } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";

let fx: Fixture;
before(async () => (fx = await startFixture()));
after(() => fx.stop());

const kPackage = Buffer.alloc(200_000, 7);

test("a check answers 204 until a release is published, then the release; packages with or without a length", async () => {
    const none = await fx.client.raw("GET", "/updates/check/linux/x86_64/1.7.0");
    assert.equal(none.status, 204);
    assert.equal(none.body.length, 0);

    for (const chunked of [false, true]) {
        const published = await fx.control("POST", "/updates/publish", {
            target: "linux", arch: "x86_64", version: "1.8.0", notes: "고침", pub_date: "2025-03-01T09:09:00Z",
            package_b64: kPackage.toString("base64"), signature: "sig file", chunked,
        });
        const check = await fx.client.raw("GET", "/updates/check/linux/x86_64/1.7.0");
        assert.equal(check.status, 200);
        const release = JSON.parse(check.body.toString());
        assert.deepEqual(release, {
            version: "1.8.0", notes: "고침", pub_date: "2025-03-01T09:09:00Z",
            url: `https://localhost:${fx.server.port}${published.path}`, signature: "sig file",
        });
        const pkg = await fx.client.raw("GET", published.path);
        assert.equal(pkg.status, 200);
        assert.deepEqual(pkg.body, kPackage);
        assert.equal(pkg.headers["content-length"], chunked ? undefined : String(kPackage.length));
        assert.equal(pkg.headers["transfer-encoding"], chunked ? "chunked" : undefined);
    }
    // Another architecture has none; the requests are recorded like every other.
    assert.equal((await fx.client.raw("GET", "/updates/check/linux/aarch64/1.7.0")).status, 204);
    const recorded = (await fx.control("GET", "/requests")) as { target: string; status: number }[];
    assert.ok(recorded.some((r) => r.target === "/updates/check/linux/x86_64/1.7.0" && r.status === 200));

    await fx.control("POST", "/updates/clear");
    assert.equal((await fx.client.raw("GET", "/updates/check/linux/x86_64/1.7.0")).status, 204);
    assert.equal((await fx.client.raw("GET", "/updates/packages/nope")).status, 404);
    const refused = await fetch(`${fx.server.control}/updates/publish`, { method: "POST", body: JSON.stringify({ target: "linux" }) });
    assert.equal(refused.status, 400);
});
