// One assistant chat: the suggested questions, the exchanges with their sources, and the
// input with stop, redo and a fresh start. Used by the assistant panel and the file chats.
import { useState } from "react";
import { useStore } from "zustand";
import { setView } from "../../state";
import { MarkdownFile as MarkdownText } from "../viewer";
import { aiStore, ask, redo, resetChat, stop, type Exchange } from "./store";

export interface ChatProps {
  chatKey: string;
  kind: string;
  body: Record<string, unknown>;
  suggestions: readonly string[];
  disabled?: string | null;
  placeholder?: string;
  maxHistory?: number;
}

export function Chat({ chatKey, kind, body, suggestions, disabled = null, placeholder, maxHistory }: ChatProps) {
  const list = useStore(aiStore, (s) => s.chats[chatKey]) ?? [];
  const [text, setText] = useState("");
  const busy = list.some((e) => e.pending);
  const send = (q: string) => {
    const question = q.trim();
    if (!question || busy || disabled) return;
    setText("");
    void ask(chatKey, kind, body, question, maxHistory ? { maxHistory } : {});
  };
  return (
    <section className="ai-chat" data-chat={chatKey}>
      {list.length === 0 && (
        <div className="ai-suggested">
          {suggestions.map((s) => <button key={s} type="button" disabled={Boolean(disabled)} onClick={() => send(s)}>{s}</button>)}
        </div>
      )}
      {list.map((e, i) => <ExchangeView key={i} exchange={e} />)}
      {disabled && <p className="ai-note">{disabled}</p>}
      <footer className="ai-input">
        <textarea
          value={text}
          placeholder={placeholder ?? "AI에게 질문하세요"}
          disabled={Boolean(disabled)}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
              e.preventDefault();
              send(text);
            }
          }}
        />
        {busy ? (
          <button type="button" onClick={() => stop(chatKey)}>멈추기</button>
        ) : (
          <button type="button" title="보내기 (Enter)" disabled={Boolean(disabled)} onClick={() => send(text)}>보내기</button>
        )}
        {list.length > 0 && !busy && (
          <>
            <button type="button" title="저장된 답 대신 AI에게 다시 물어 새 답을 받습니다" onClick={() => void redo(chatKey, kind, body)}>다시</button>
            <button type="button" onClick={() => resetChat(chatKey)}>새 대화</button>
          </>
        )}
      </footer>
    </section>
  );
}

function ExchangeView({ exchange }: { exchange: Exchange }) {
  const a = exchange.answer;
  return (
    <div className="ai-exchange">
      <p className="ai-question">{exchange.question}</p>
      <div className="ai-answer" data-status={a?.status ?? "pending"}>
        {!a && <p className="ai-activity">질문을 보내는 중</p>}
        {a?.activity && a.status === "running" && <p className="ai-activity">{a.activity}</p>}
        {a?.text && <MarkdownText text={a.text} />}
        {a?.error && <p className="ai-error" role="alert">{a.error}</p>}
        {a?.note && <p className="ai-note">{a.note}</p>}
        {a?.sources && a.sources.length > 0 && (
          <div className="ai-sources">
            참고한 문서
            {a.sources.map((s) => (
              <button key={`${s.doc_id}${s.section ?? ""}`} type="button" className="link" title="자료실에서 보기" onClick={() => setView({ kind: "library", docId: s.doc_id })}>
                {s.title}{s.section ? ` · ${s.section}` : ""}
              </button>
            ))}
          </div>
        )}
        {a && a.status !== "running" && a.text && (
          <>
            <button type="button" onClick={() => void navigator.clipboard?.writeText(a.text ?? "")}>복사</button>
            <p className="ai-reminder">AI 답변은 틀릴 수 있습니다. 중요한 내용은 원문을 확인하세요.</p>
          </>
        )}
      </div>
    </div>
  );
}
