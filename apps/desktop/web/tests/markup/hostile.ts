// Markup written to break out of the renderer: scripts, handlers, unsafe schemes, entity and
// case tricks, raw anchors. Each must come out as text or as an inert element.
export const kHostileMarkup = [
  "<script>alert(1)</script>",
  '<img src=x onerror="alert(1)">',
  "![x](javascript:alert(1))",
  '![x" onerror="alert(1)](https://a.test/i.png)',
  "[a](javascript:alert(1))",
  "[a](JaVaScRiPt:alert(1))",
  "[a](java&#x09;script:alert(1))",
  "[a](&#106;avascript:alert(1))",
  "[a](data:text/html;base64,PHNjcmlwdD4=)",
  "![a](data:image/svg+xml;base64,PHN2Zz4=)",
  "[a](vbscript:msgbox(1))",
  "[a]( javascript:alert(1))",
  "[a](file:///etc/passwd)",
  '<a href="javascript:alert(1)">raw</a>',
  '<a href="https://a.test" onclick="alert(1)">raw</a>',
  "<iframe src=https://a.test></iframe>",
  "<svg onload=alert(1)>",
  "| <img src=x onerror=alert(1)> |\n| --- |",
  "[x](<javascript:alert(1)>)",
  '[a](mention:x" onclick="y)',
  "[ref]\n\n[ref]: javascript:alert(1)",
];

/** Links that must reach the opener once per click, with the address it receives. */
export const kSafeLinks: [string, string][] = [
  ["[웹](https://a.test/x)", "https://a.test/x"],
  ["<https://b.test/y>", "https://b.test/y"],
  // Quotes in an autolink stay inside the (encoded) address.
  ['<https://a.test/"onmouseover="alert(1)>', "https://a.test/%22onmouseover=%22alert(1)"],
  ["[메일](mailto:a@b.test?subject=hi&attach=/etc/passwd)", "mailto:a@b.test?subject=hi"],
];
