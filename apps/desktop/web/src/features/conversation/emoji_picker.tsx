// A floating panel of emoji with a search field; Enter picks the first match.
import { useState } from "react";
import { FloatingLayer } from "../../ui";
import { kEmojiGroups, searchEmoji } from "./emoji";

const kSearchPlaceholder = "이모지 검색 (예: 좋아요, rocket)";
const kNoMatch = "일치하는 이모지가 없습니다";

export function EmojiPicker({ at, onPick, onClose }: { at: { x: number; y: number }; onPick: (emoji: string) => void; onClose: () => void }) {
  const [query, setQuery] = useState("");
  const found = query.trim() ? searchEmoji(query) : null;
  const pick = (emoji: string) => {
    onPick(emoji);
    onClose();
  };
  const cell = (emoji: string) => (
    <button key={emoji} type="button" className="emoji" onClick={() => pick(emoji)}>
      {emoji}
    </button>
  );
  return (
    <FloatingLayer anchor={at} placement="avoid" onClose={onClose} className="emoji-picker">
      <input
        autoFocus
        type="search"
        placeholder={kSearchPlaceholder}
        aria-label={kSearchPlaceholder}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        onKeyDown={(e) => {
          const first = found?.[0];
          if (e.key === "Enter" && first) {
            e.preventDefault();
            pick(first);
          }
        }}
      />
      {found ? (
        found.length ? <div className="emoji-grid">{found.map(cell)}</div> : <p className="empty">{kNoMatch}</p>
      ) : (
        kEmojiGroups.map((g) => (
          <section key={g.name}>
            <h5>{g.name}</h5>
            <div className="emoji-grid">{g.items.map(([emoji]) => cell(emoji))}</div>
          </section>
        ))
      )}
    </FloatingLayer>
  );
}
