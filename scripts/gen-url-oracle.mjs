// Writes the URL parser's oracle table: each input with what Node's URL makes of it.
//   node scripts/gen-url-oracle.mjs > components/qz-protocol/tests/data/url_oracle.json
// Every entry is {input, href, protocol, username, password, hostname, port, pathname, search,
// hash} as Node's URL getters give them, or {input, failure: true} when Node refuses the input.
// The form-urlencoded entries are {pairs: [[k, v], ...], serialized} from URLSearchParams.

const inputs = [
  // plain server addresses
  'https://example.com', 'https://example.com/', 'https://Example.COM:8443/base/',
  'HTTPS://EXAMPLE.COM/A/B', 'https://example.com:443/', 'http://example.com:80/x',
  'http://example.com:0080/x', 'https://example.com:00/', 'https://example.com:65535/',
  'https://example.com:65536/', 'https://example.com:8a/', 'https://example.com:/', 'wss://h:443/g',
  'ws://h:80/', 'ws://h:8080/api/v1/gateway', 'ftp://h:21/f', 'ftp://h:22/f',
  '  https://example.com/ \n', 'ht\ttps://exa\nmple.com/p\rath', '\u0000\u001fhttps://x.org\u0001 ',
  // credentials, query, fragment marks
  'https://user@example.com/', 'https://:pw@example.com/', 'https://user:pw@example.com/',
  'https://:@example.com/', 'https://u:p:q@example.com/', 'https://a@b@example.com/',
  'https://us er:p%41ss@example.com/', 'https://@example.com/', 'https://user@/x',
  'https://사용자:비번@example.com/', 'https://example.com/?', 'https://example.com/#',
  'https://example.com/?#', 'https://example.com?a=1', 'https://example.com#frag',
  'https://example.com/p?q=1#f', 'https://example.com/?a b\'c"d<e>f#g h`i"j<k>',
  'foo://example.com/?a b\'c"d', 'https://example.com/?보고서=한글#조각',
  // hosts: case, IDNA, forbidden characters
  'https://LOCALHOST:3000/', 'http://localhost./', 'http://localhost.localdomain/',
  'http://localhostx/', 'http://münchen.de/', 'http://MÜNCHEN.de/', 'http://xn--mnchen-3ya.de/',
  'http://한국.kr/', 'http://例え.テスト/', 'http://ｅｘａｍｐｌｅ．ｃｏｍ/', 'http://ex%41mple.com/',
  'http://ex%2Emple.com/', 'http://exa mple.com/', 'http://exa<mple.com/', 'http://exa%mple.com/',
  'http://exa%25mple.com/', 'http://ex^ample.com/', 'http://ex_ample.com/', 'http://ex|ample.com/',
  'http://%00.com/', 'http://a..b/', 'http://.example./', 'http://xn--a.com/', 'http://XN--MNCHEN-3YA.de/',
  'http://faß.de/', 'http://☃.com/', 'http://xn--n3h.com/', 'http://😀.kr/', 'http://Ⅷ.com/',
  'http://ab--c.한국/', 'http://-x.한국/', 'http://a\u200db.com/', 'http://\u00ad.com/',
  'http://ex\u00adample.com/', 'http://%E2%98%83.com/', 'http://%ff.com/', 'http://xn--.com/',
  'http://a.한국./', 'http://한국。kr/', 'http://\u0661.\u0662/', 'http://a\u0300.com/', 'http://example.com\\path\\to', 'http:\\\\example.com\\x',
  'https:example.com/x', 'https:/example.com/x', 'https:///example.com/x', 'http://', 'https://',
  'http://:80/', 'http://[::1', 'http://a:b@/',
  // IPv4 forms
  'http://127.0.0.1/', 'http://127.9.9.9:8443/', 'http://0x7f.1/', 'http://0177.0.0.1/',
  'http://2130706433/', 'http://127.1/', 'http://127.0.1/', 'http://0x7F000001/', 'http://0.0.0.0/',
  'http://255.255.255.255/', 'http://256.0.0.0/', 'http://1.2.3.4.5/', 'http://1.2.3.4./',
  'http://1.2.3.09/', 'http://0x/', 'http://0x.0x.0/', 'http://4294967295/', 'http://4294967296/',
  'http://1.256/', 'http://1.16777215/', 'http://1.16777216/', 'http://09.1/', 'http://1.a/',
  'http://a.1/', 'http://1.2.3.4z/', 'http://0xffffffffffffffffffff/', 'http://%31%32%37.0.0.1/',
  'http://127.0.0.1./',
  // IPv6
  'http://[::1]/', 'http://[::1]:3000/', 'http://[0:0:0:0:0:0:0:1]/', 'http://[::2]/',
  'http://[::]/', 'http://[1:0:0:2::3:0]/', 'http://[1::2:0:0:3]/', 'http://[2001:DB8::A]/',
  'http://[::ffff:127.0.0.1]/', 'http://[::127.0.0.1]/', 'http://[1:2:3:4:5:6:7:8]/',
  'http://[1:2:3:4:5:6:7:8:9]/', 'http://[1:2:3:4:5:6:7]/', 'http://[::1::]/', 'http://[:1]/',
  'http://[1:]/', 'http://[::1.2.3]/', 'http://[::1.2.3.4.5]/', 'http://[::01.2.3.4]/',
  'http://[::256.2.3.4]/', 'http://[12345::]/', 'http://[g::]/', 'http://[::1]x/',
  'http://[0:0:0:0:0:ffff:7f00:1]/', 'http://[1:0:0:0:1:0:0:1]/',
  // paths and dot segments
  'https://h/a/./b/../c', 'https://h/a/%2e/b/%2E%2e/c', 'https://h/../../x', 'https://h/a/..',
  'https://h/a/.', 'https://h/a/b/..?q', 'https://h/a/.%2E#f', 'https://h/.../x',
  'https://h/a b/c"d/e<f>g/h`i{j}k^l|m[n]o', 'https://h/보고서/파일.pdf', 'https://h/%zz/%41',
  'https://h//double//slash', 'https://h/a\\b', 'foo://h/a\\b/../c', 'https://h/a?b/../c',
  'https://h/%2e%2e/x', 'https://h/a/%2e./b',
  // non-special schemes
  'foo://Example.COM/P', 'foo://127.0.0.1:99/', 'foo://LOCALHOST/', 'foo://[::1]/',
  'foo://ex%41mple/', 'foo://exa mple/', 'foo://h:99999/', 'foo://', 'foo:///x', 'foo:/x/./y',
  'foo:/.//x', 'foo:x/y', 'mailto:Someone@Example.com', 'data:text/plain,a b#c',
  'javascript:alert(1) ', 'urn:uuid:0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', 'sc:a ?b', 'sc: #x',
  'foo://h/?a#b#c', 'web+demo:/.//not-a-host/', 'foo://u:p@h:1/', 'foo://h:/', 'foo://:1/',
  'git+ssh://git@host:22/repo.git', 'a1+.-z:x',
  // file
  'file:///tmp/x', 'file://localhost/tmp/x', 'file://LOCALHOST/x', 'file://host/x', 'file:x',
  'file:/C:/x', 'file:///C|/x/../..', 'file://C:/x', 'file:///c:/..', 'file://host/C:/x',
  'file:\\\\server\\share', 'file://127.0.0.1/x', 'file:', 'file:?q#f',
  // not URLs
  '', ' ', 'example.com', '/relative', '1http://x/', '://x', 'http//x', 'ht tp://x/', '%68ttp://x/',
];

const pairs = [
  [['filename', '보고서 v1&2=+.pdf']],
  [['filename', 'a*b-c._~!']],
  [['filename', '']],
  [['before', '0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b'], ['limit', '50']],
  [['k y', 'v\'a"l<u>e'], ['#', '%'], ['é', '日本']],
  [['a', '\u0000\u001f\u007f'], ['tab', '\t\n']],
  [],
];

const urls = inputs.map((input) => {
  let u;
  try {
    u = new URL(input);
  } catch {
    return { input, failure: true };
  }
  return {
    input, href: u.href, protocol: u.protocol, username: u.username, password: u.password,
    hostname: u.hostname, port: u.port, pathname: u.pathname, search: u.search, hash: u.hash,
  };
});
const forms = pairs.map((p) => ({ pairs: p, serialized: new URLSearchParams(p).toString() }));
process.stdout.write(JSON.stringify({ node: process.version, urls, forms }, null, 1) + '\n');
