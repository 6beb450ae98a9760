// What the tour checks on every screen, run inside the page: answers {problems, chars}.
// The top layer is what a user can reach: the open floating layers (menus, pickers), else the
// newest dialog, else the whole page.
(() => {
  const W = innerWidth;
  const H = innerHeight;
  const kReserveW = 136; // the window controls' corner of the top bar
  const kReserveH = 56;
  const kMinField = 80; // narrower than this, a text field cannot show a word
  const kActionRows = ".modal-actions, .modal-footer, .modal-body > footer, .modal-body > form > footer, .modal-body > .actions, .modal-body > form > .actions, .admin-body footer";
  const problems = [];
  const name = (e) => {
    const text = (e.getAttribute("aria-label") || e.getAttribute("title") || e.textContent || e.getAttribute("placeholder") || e.value || "").trim().replace(/\s+/g, " ").slice(0, 30);
    const cls = typeof e.className === "string" && e.className.trim() ? "." + e.className.trim().split(/\s+/).join(".") : "";
    return `${e.tagName.toLowerCase()}${cls} "${text}"`;
  };
  const floating = [...document.querySelectorAll(".floating-layer")];
  const dialogs = [...document.querySelectorAll(".modal-backdrop, .modal.page")];
  const scopes = floating.length ? floating : dialogs.length ? [dialogs[dialogs.length - 1]] : [document.body];
  const inScope = (e) => scopes.some((s) => s.contains(e));
  const controls = document.querySelector(".window-controls");

  const shown = (e) => {
    for (let x = e; x; x = x.parentElement) {
      const s = getComputedStyle(x);
      if (s.display === "none" || s.visibility === "hidden" || Number(s.opacity) === 0) return false;
    }
    return true;
  };
  // The part of e a user can see: its box cut by every ancestor that clips; null when that is
  // nothing. `cut` tells whether a non-scrolling ancestor cut it (then it is cut off, not
  // merely scrolled away).
  const visiblePart = (e) => {
    const r = e.getBoundingClientRect();
    let [l, t, rr, b] = [r.left, r.top, r.right, r.bottom];
    let cut = false;
    for (let node = e, x = e.parentElement; x && x !== document.documentElement; node = x, x = x.parentElement) {
      if (getComputedStyle(node).position === "fixed") break; // no ancestor clips a fixed layer
      const s = getComputedStyle(x);
      if (s.overflowX === "visible" && s.overflowY === "visible") continue;
      const c = x.getBoundingClientRect();
      const scrolls = /auto|scroll/.test(s.overflowX + s.overflowY);
      const [nl, nt, nr, nb] = [Math.max(l, c.left), Math.max(t, c.top), Math.min(rr, c.right), Math.min(b, c.bottom)];
      if (!scrolls && (nr - nl < rr - l - 1 || nb - nt < b - t - 1)) cut = true;
      [l, t, rr, b] = [nl, nt, nr, nb];
    }
    if (rr - l < 2 || b - t < 2) return null;
    return { l, t, r: rr, b, cut, full: r };
  };
  const reaches = (e, x, y) => {
    const hit = document.elementFromPoint(x, y);
    if (!hit) return false;
    if (hit === e || e.contains(hit)) return true;
    const label = hit.closest("label");
    return !!(label && (label.contains(e) || label.control === e));
  };

  // Under a button that floats over a list, or under a sticky row of that list, a row can
  // still be scrolled into reach.
  const scrolledFrom = (e, cover) => {
    for (let x = e.parentElement; x; x = x.parentElement) {
      if (!/auto|scroll/.test(getComputedStyle(x).overflowY) || x.scrollHeight <= x.clientHeight + 1) continue;
      if (!x.contains(cover)) return true;
      for (let c = cover; c && c !== x; c = c.parentElement) if (getComputedStyle(c).position === "sticky") return true;
      return false;
    }
    return false;
  };

  const clickable = "button, a[href], input:not([type=hidden]), select, textarea, [role=tab], [role=menuitem], [role=button], [role=checkbox], [role=radio], [contenteditable=true]";
  const textFields = new Set(["text", "search", "email", "password", "url", "tel", "number", "date", "time", "datetime-local", "month"]);
  for (const e of document.querySelectorAll(clickable)) {
    if ((controls && controls.contains(e)) || !inScope(e) || !shown(e) || e.closest("[inert]")) continue;
    const v = visiblePart(e);
    if (!v) continue;
    const [x, y] = [(v.l + v.r) / 2, (v.t + v.b) / 2];
    const what = name(e);
    const f = v.full;
    if (v.cut && (v.r - v.l < f.width * 0.9 || v.b - v.t < f.height * 0.9)) problems.push(`cut off: ${what}`);
    if (v.l < -1 || v.t < -1 || v.r > W + 1 || v.b > H + 1) problems.push(`outside the window: ${what}`);
    if (v.r > W - kReserveW && v.t < kReserveH && v.b > 0) problems.push(`under the window controls: ${what}`);
    else if (x >= 0 && y >= 0 && x < W && y < H && !reaches(e, x, y)) {
      const hit = document.elementFromPoint(x, y);
      if (!(hit && scrolledFrom(e, hit))) problems.push(`covered: ${what} by ${hit ? name(hit) : "nothing"}`);
    }
    const s = getComputedStyle(e);
    const tag = e.tagName;
    const type = (e.getAttribute("type") || "text").toLowerCase();
    if ((tag === "TEXTAREA" || (tag === "INPUT" && textFields.has(type)) || e.isContentEditable) && v.r - v.l < kMinField && f.right - f.left < kMinField) problems.push(`squeezed field (${Math.round(f.right - f.left)} px): ${what}`);
    if ((tag === "BUTTON" || tag === "SELECT" || tag === "INPUT") && (s.borderTopStyle === "outset" || s.borderTopStyle === "inset")) problems.push(`bare control: ${what}`);
    if (tag === "INPUT" && (type === "checkbox" || type === "radio") && s.appearance !== "none" && s.accentColor === "auto") problems.push(`bare ${type}: ${what}`);
    if (!/Noto Sans/.test(s.fontFamily) && !e.closest("code, pre, kbd, samp")) problems.push(`other face (${s.fontFamily}): ${what}`);
    if (tag === "BUTTON" && e.children.length === 0 && e.textContent.trim().length > 0 && e.textContent.trim().length <= 12) {
      const range = document.createRange();
      range.selectNodeContents(e);
      const tops = new Set([...range.getClientRects()].filter((q) => q.width > 0).map((q) => Math.round(q.top)));
      if (tops.size > 1 && f.height > 2 * parseFloat(s.lineHeight || "20")) problems.push(`wrapped label: ${what}`);
    }
  }

  // Nothing scrolls sideways: the page, nor any element that scrolls.
  if (document.documentElement.scrollWidth > W + 1) problems.push(`the page scrolls sideways (${document.documentElement.scrollWidth} > ${W})`);
  for (const e of document.querySelectorAll("body *")) {
    if (e.scrollWidth <= e.clientWidth + 1 || e.clientWidth === 0) continue;
    const s = getComputedStyle(e);
    if (!/auto|scroll/.test(s.overflowX) || e.closest("pre, .code-block, table")) continue;
    if (!shown(e)) continue;
    // Named by the first part that reaches past its right edge: that is what to fix.
    const edge = e.getBoundingClientRect().left + e.clientWidth - e.scrollLeft + 1;
    const wide = [...e.querySelectorAll("*")].find((d) => d.getBoundingClientRect().right > edge && d.getClientRects().length > 0);
    problems.push(`scrolls sideways (${e.scrollWidth} > ${e.clientWidth}): ${name(e)}${wide ? ` past its edge: ${name(wide)}` : ""}`);
  }

  // Every dialog fits; its close and its primary action can be pressed.
  for (const m of document.querySelectorAll(".modal")) {
    if (!inScope(m)) continue;
    const r = m.getBoundingClientRect();
    if (r.top < -1 || r.left < -1 || r.bottom > H + 1 || r.right > W + 1) problems.push(`dialog larger than the window (${Math.round(r.width)}×${Math.round(r.height)}): ${m.getAttribute("aria-label")}`);
    // The actions row: the dialog's own, else the buttons of its footer. A gate that must be
    // answered closes through its own way out there.
    const rows = [...m.querySelectorAll(kActionRows)].filter(shown);
    const actions = rows.length ? [...rows[rows.length - 1].querySelectorAll("button")].filter(shown) : [];
    const close = m.querySelector(".modal-header .modal-close, .modal-header .modal-back") || actions.find((b) => /^(취소|닫기|로그아웃|나중에)$/.test(b.textContent.trim()));
    const primary = actions.filter((b) => b.matches(".primary, [type=submit]")).pop() ?? actions[actions.length - 1];
    for (const [role, b] of [["close", close], ["primary action", primary]]) {
      if (!b) {
        if (role === "close") problems.push(`dialog without a close: ${m.getAttribute("aria-label")}`);
        continue;
      }
      // In view as the dialog opens: the body scrolls under its header and actions.
      const q = b.getBoundingClientRect();
      const [x, y] = [(q.left + q.right) / 2, (q.top + q.bottom) / 2];
      if (x < 0 || y < 0 || x > W || y > H || !reaches(b, x, y)) problems.push(`dialog's ${role} out of reach: ${m.getAttribute("aria-label")} ${name(b)}`);
    }
  }

  // Every character drawn, for the glyph check outside.
  const chars = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const p = n.parentElement;
    if (!p || !inScope(p) || p.closest("script, style, noscript") || !shown(p)) continue;
    for (const c of n.data) chars.add(c);
  }
  for (const e of document.querySelectorAll("input, textarea")) if (inScope(e)) for (const c of (e.placeholder || "") + (e.value || "")) chars.add(c);
  return { problems: [...new Set(problems)], chars: [...chars].join("") };
})()
