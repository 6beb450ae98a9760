// Personal AI-tool keys: the endpoint, labels and the ready command line.
export interface McpKey {
  id: string;
  client: string;
  admin: boolean;
  integrations: boolean;
  issued_at?: string | null;
  login_at?: string | null;
  used_at?: string | null;
  current?: boolean;
}

export interface McpStatus {
  enabled: boolean;
  admin: boolean;
  integrations: boolean;
  keys: McpKey[];
}

export const mcpEndpoint = (serverUrl: string) => `${serverUrl.replace(/\/+$/, "")}/mcp`;

export const scopeLabel = (s: { admin: boolean; integrations: boolean }) => (s.admin ? "워크스페이스 관리 포함" : s.integrations ? "채팅과 연동 관리" : "채팅 전용");

const kClients: Record<string, string> = { desktop: "PC 앱", mobile: "모바일 앱", web: "웹" };
export const clientLabel = (client: string) => kClients[client] ?? client;

/** One word for a POSIX shell, whatever the text holds. */
export const shellQuote = (text: string) => `'${text.replace(/'/g, `'\\''`)}'`;

export const addCommand = (endpoint: string, key: string) =>
  `claude mcp add --transport http qz-kelvo ${shellQuote(endpoint)} --header ${shellQuote(`Authorization: Bearer ${key}`)}`;
