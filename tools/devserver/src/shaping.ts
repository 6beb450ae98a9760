// Shaped downloads for tests: the next attachment downloads stop after N bytes (the connection
// is cut, or held open), leave out their Content-Length, or trickle at a set rate.
import type { ServerResponse } from "node:http";

export interface Shape {
    stopAfter: number | null;
    hold: boolean;
    noLength: boolean;
    rate: number | null; // bytes per second
}

interface Queued extends Shape {
    remaining: number;
}

export class DownloadShaper {
    private queued: Queued[] = [];
    private held = new Set<ServerResponse>();

    /** Parses a control body {stop_after?, hold?, no_length?, rate?, count?}; the error text or null. */
    queue(body: Record<string, unknown>): string | null {
        const count = body["count"] ?? 1;
        const stop = body["stop_after"] ?? null;
        const rate = body["rate"] ?? null;
        const whole = (v: unknown, min: number) => typeof v === "number" && Number.isInteger(v) && v >= min;
        if (!whole(count, 1)) return "count must be a positive integer";
        if (stop !== null && !whole(stop, 0)) return "stop_after must be a byte count";
        if (rate !== null && !whole(rate, 1)) return "rate must be bytes per second";
        this.queued.push({
            stopAfter: stop as number | null, hold: body["hold"] === true, noLength: body["no_length"] === true,
            rate: rate as number | null, remaining: count as number,
        });
        return null;
    }

    take(): Shape | null {
        const s = this.queued[0];
        if (!s) return null;
        if (--s.remaining <= 0) this.queued.shift();
        return { stopAfter: s.stopAfter, hold: s.hold, noLength: s.noLength, rate: s.rate };
    }

    /** Cuts every held download; how many there were. */
    release(): number {
        const n = this.held.size;
        for (const res of this.held) res.destroy();
        this.held.clear();
        return n;
    }

    clear(): void {
        this.queued = [];
        this.release();
    }

    write(res: ServerResponse, status: number, headers: Record<string, string>, payload: Buffer, shape: Shape): void {
        const head: Record<string, string> = { ...headers };
        if (!shape.noLength) head["content-length"] = String(payload.length);
        res.writeHead(status, head);
        const end = shape.stopAfter === null ? payload.length : Math.min(shape.stopAfter, payload.length);
        const piece = shape.rate === null ? 65536 : Math.max(1, Math.min(65536, Math.floor(shape.rate / 20)));
        const delay = shape.rate === null ? 0 : Math.ceil((piece * 1000) / shape.rate);
        let at = 0;
        const finish = () => {
            if (end === payload.length && shape.stopAfter === null) {
                res.end();
            } else if (shape.hold) {
                this.held.add(res);
                res.on("close", () => this.held.delete(res));
            } else {
                // A cut after the bytes left: flushed first, then the connection goes.
                res.socket?.end();
                setTimeout(() => res.destroy(), 50);
            }
        };
        const next = () => {
            if (res.destroyed) return;
            if (at >= end) return finish();
            const chunk = payload.subarray(at, Math.min(end, at + piece));
            at += chunk.length;
            const more = res.write(chunk);
            if (delay > 0) setTimeout(next, delay);
            else if (more) setImmediate(next);
            else res.once("drain", next);
        };
        next();
    }
}
