import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { withFakeNative } from "../../../tests/support/fake_bridge";
import { withDomRoot } from "../../../tests/support/dom_root";
import { sessionStore } from "../../state";
import { reset, setNotice, transferStore, type Transfer } from "../transfers";
import { TransferList } from "./transfer_list";

withFakeNative();
const dom = withDomRoot();
const now = Date.parse("2026-12-31T03:00:00Z");
const transfer = (over: Partial<Transfer>): Transfer => ({
  id: "t1", mode: "server", direction: "receive", filename: "자료.zip", total: 2048, bytes: 1024, peer: null, fileId: null,
  state: "active", error: null, startedAt: now, endedAt: null, rate: 0, route: null, ...over,
});
const rows = () => [...dom.box.querySelectorAll(".transfer-row")].map((r) => r.textContent);

beforeEach(() => {
  reset();
  vi.useFakeTimers({ now, toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  sessionStore.setState({ serverUrl: "http://127.0.0.1:1" });
});
afterEach(() => vi.useRealTimers());

describe("transfer list", () => {
  it("keeps an ended row for 6 s, a failed one until closed, and clears the notice after 7 s", async () => {
    transferStore.setState({
      transfers: {
        t1: transfer({ state: "done", bytes: 2048, endedAt: now }),
        t2: transfer({ id: "t2", filename: "보고서.pdf", state: "failed", error: "내려받지 못했습니다: 없음", startedAt: now + 1, endedAt: now }),
      },
    });
    setNotice("공유를 다시 시작했습니다.");
    await dom.render(<TransferList />);
    expect(rows()).toEqual(["↓자료.zip완료폴더에서 보기", "↓보고서.pdf내려받지 못했습니다: 없음닫기"]);
    await act(async () => vi.advanceTimersByTime(5_000));
    expect(rows()).toHaveLength(2);
    expect(dom.box.querySelector(".transfer-notice")?.textContent).toBe("공유를 다시 시작했습니다.닫기");
    await act(async () => vi.advanceTimersByTime(1_000));
    expect(rows()).toEqual(["↓보고서.pdf내려받지 못했습니다: 없음닫기"]);
    await act(async () => vi.advanceTimersByTime(1_000));
    expect(dom.box.querySelector(".transfer-notice")).toBeNull();
  });

  it("shows the connection step before a peer route, then the encrypted verb with rate", async () => {
    transferStore.setState({ transfers: { t1: transfer({ mode: "p2p", direction: "send", peer: "nobody" }) } });
    await dom.render(<TransferList />);
    expect(rows()).toEqual(["↑자료.zipP2P상대와 안전한 연결을 만드는 중…취소"]);
    await act(async () => transferStore.setState({ transfers: { t1: transfer({ mode: "p2p", direction: "send", route: "direct", rate: 512 }) } }));
    expect(rows()).toEqual(["↑자료.zipP2P암호화상대에게 암호화해서 보내는 중 · 50% · 512 B/s취소"]);
  });
});
