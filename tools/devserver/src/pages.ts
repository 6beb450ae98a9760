// The server's plain service pages that the client links to: terms, privacy, support and the
// download page. Small fixed HTML, outside the API.
import type { IncomingMessage, ServerResponse } from "node:http";

const kPages: Record<string, [title: string, text: string]> = {
    "/terms": ["이용약관", "개발 서버의 이용약관 자리입니다."],
    "/privacy": ["개인정보처리방침", "개발 서버의 개인정보처리방침 자리입니다."],
    "/support": ["고객지원", "개발 서버의 고객지원 안내 자리입니다."],
    "/download": ["내려받기", "개발 서버의 내려받기 안내 자리입니다."],
};

export class ServicePages {
    handles(req: IncomingMessage): boolean {
        const path = (req.url ?? "/").split("?")[0] ?? "/";
        return req.method === "GET" && path in kPages;
    }

    handle(req: IncomingMessage, res: ServerResponse): void {
        const path = (req.url ?? "/").split("?")[0] ?? "/";
        const [title, text] = kPages[path] ?? ["", ""];
        const body = `<!doctype html><html lang="ko"><meta charset="utf-8"><title>${title}</title><h1>${title}</h1><p>${text}</p></html>`;
        res.writeHead(200, { "content-type": "text/html; charset=utf-8", "content-length": Buffer.byteLength(body) }).end(body);
    }
}
