// Links to the server's service pages, opened with the system's default opener.
import { openUrl } from "../bridge";

const kLinks = [
  { path: "/terms", label: "이용약관", icon: "" },
  { path: "/privacy", label: "개인정보처리방침", icon: "🛡" },
  { path: "/support", label: "고객지원", icon: "" },
] as const;

export function openWithFallback(url: string): void {
  openUrl(url).catch(() => window.alert(`브라우저에서 다음 주소를 열어 주세요.\n${url}`));
}

export function ServiceLinks({ serverUrl }: { serverUrl: string }) {
  const base = serverUrl || location.origin;
  return (
    <nav className="service-links" aria-label="서비스 안내">
      {kLinks.map((l) => {
        const url = new URL(l.path, base).href;
        return (
          <a
            key={l.path}
            href={url}
            onClick={(e) => {
              e.preventDefault();
              openWithFallback(url);
            }}
          >
            {l.icon && <span aria-hidden="true">{l.icon} </span>}
            {l.label}
          </a>
        );
      })}
      <p className="legal-notice">Norvale Kelvo는 사내 업무용 메신저입니다. 무단 사용을 금합니다.</p>
    </nav>
  );
}
