// The ladder game: each player's marker runs down the drawn ladder, then the result is fetched
// and checked against the lane the path reached.
import { useEffect, useRef, useState } from "react";
import { errorText, path, restRequest, type Message } from "../../state";
import { Modal } from "../../ui";
import { kBoardHeight, ladderPath, pointAt, type Ladder } from "./logic";
import { kTexts as T } from "./texts";

const kColors = ["#ef4444", "#3b82f6", "#10b981", "#f59e0b", "#8b5cf6"];
const kMaxFrameMs = 70;
const kReducedMs = 1_500;
const kSuspenseMs = 780;
const kNextMs = 1_050;

const reducedMotion = () => typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

export function LadderGame({ message, ladder, onClose }: { message: Message; ladder: Ladder; onClose: () => void }) {
  const lanes = ladder.players.length;
  const laneWidth = Math.max(60, 300 / Math.max(lanes, 1));
  const [revealed, setRevealed] = useState<Record<number, string>>({});
  const [running, setRunning] = useState<{ player: number; at: { lane: number; y: number }; left: number } | null>(null);
  const [arrived, setArrived] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const queue = useRef<number[]>([]);
  const [queued, setQueued] = useState(0);
  const stopAfter = useRef(false);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const run = (player: number) => {
    const { points, end } = ladderPath(ladder.rows ?? [], lanes, player);
    const total = points[points.length - 1]?.t ?? 0;
    setArrived(false);
    let t = 0;
    let last: number | null = null;
    const finish = async () => {
      try {
        const answer = await restRequest<{ slot: number; prize: string }>("GET", path`/channels/${message.channel_id}/messages/${message.id}/ladder/${player}`);
        if (!live.current) return;
        if (answer?.slot !== end) {
          setRunning(null);
          queue.current = [];
          setQueued(0);
          return setError(T.reopen);
        }
        setRevealed((r) => ({ ...r, [player]: String(answer.prize ?? "") }));
        setArrived(true);
        setRunning(null);
        if (stopAfter.current) queue.current = [];
        stopAfter.current = false;
        const next = queue.current.shift();
        setQueued(queue.current.length);
        if (next !== undefined) setTimeout(() => live.current && run(next), kNextMs);
      } catch (e) {
        if (live.current) {
          setRunning(null);
          setError(errorText(e));
        }
      }
    };
    if (reducedMotion()) {
      setRunning({ player, at: { lane: player, y: 0 }, left: total });
      setTimeout(() => {
        if (!live.current) return;
        setRunning({ player, at: pointAt(points, total), left: 0 });
        void finish();
      }, kReducedMs);
      return;
    }
    const frame = (now: number) => {
      if (!live.current) return;
      t = Math.min(total, t + Math.min(kMaxFrameMs, now - (last ?? now)));
      last = now;
      setRunning({ player, at: pointAt(points, t), left: total - t });
      if (t < total) requestAnimationFrame(frame);
      else void finish();
    };
    requestAnimationFrame(frame);
  };

  const count = Object.keys(revealed).length;
  const start = () => {
    setError(null);
    const all = count === lanes;
    const order = ladder.players.map((_, i) => i).filter((i) => all || !(i in revealed));
    if (all) setRevealed({});
    const first = order.shift();
    queue.current = order;
    setQueued(order.length);
    if (first !== undefined) run(first);
  };
  const main = running ? T.running : count === 0 ? T.allInTurn : count === lanes ? T.replay : T.continueRest;
  const name = running ? (ladder.players[running.player] ?? "") : "";
  return (
    <Modal title={ladder.title} onClose={onClose} className="ladder-game">
      <div className="ladder-names">
        {ladder.players.map((p, i) => (
          <button key={i} type="button" style={{ width: laneWidth }} disabled={!!running} onClick={() => run(i)}>
            {p}
          </button>
        ))}
      </div>
      <svg className="ladder-board" width={laneWidth * lanes} height={kBoardHeight} viewBox={`0 0 ${laneWidth * lanes} ${kBoardHeight}`}>
        {ladder.players.map((_, i) => (
          <line key={i} x1={laneWidth * (i + 0.5)} x2={laneWidth * (i + 0.5)} y1={0} y2={kBoardHeight} stroke="#9ca3af" />
        ))}
        {(ladder.rows ?? []).map((row, k) =>
          (Array.isArray(row) ? row : []).filter((c) => Number.isInteger(c) && c >= 0 && c < lanes - 1).map((c) => {
            const y = (kBoardHeight * (k + 1)) / ((ladder.rows ?? []).length + 1);
            return <line key={`${k}-${c}`} x1={laneWidth * (c + 0.5)} x2={laneWidth * (c + 1.5)} y1={y} y2={y} stroke="#9ca3af" />;
          }),
        )}
        {running && <circle cx={laneWidth * (running.at.lane + 0.5)} cy={running.at.y} r={7} fill={kColors[running.player % kColors.length]} />}
      </svg>
      <p className="ladder-status" role="status">
        {running ? (running.left <= kSuspenseMs ? T.result(name) : T.going(name)) : arrived ? T.arrived : ""}
      </p>
      <div className="ladder-controls">
        <button type="button" className="primary" disabled={!!running} onClick={start}>{main}</button>
        {running && queued > 0 && <button type="button" onClick={() => (stopAfter.current = true)}>{T.stopAfter}</button>}
        <span className="counter">{`${count} / ${lanes}`}</span>
      </div>
      {count === 0 ? <p>{T.revealLater}</p> : (
        <ul className="ladder-results">
          {Object.entries(revealed).map(([i, prize]) => (
            <li key={i} style={{ color: kColors[Number(i) % kColors.length] }}>{`${ladder.players[Number(i)] ?? ""}: ${prize}`}</li>
          ))}
        </ul>
      )}
      {error && <p className="error-line" role="alert">{error}</p>}
    </Modal>
  );
}
