/*
 * Checks URL parsing, serializing, editing and form encoding. The broad tests run through a JSON
 * table of inputs and compare each part of the parsed URL with the recorded answer, including
 * which inputs must be refused. The smaller tests fix single rules by hand: which bytes are
 * escaped, how query pairs are joined, which scheme changes are allowed and which error a bad URL
 * gives.
 */
#include "qz/protocol/url.hpp"
#include "support/test_data.hpp"

#include <gtest/gtest.h>
#include <set>

namespace qz::protocol {
namespace {

// The table writes a missing and an empty query alike as empty text, while Url keeps them apart.
// This folds the two together and otherwise puts the mark back: "a=1" with '?' becomes "?a=1".
std::string search_of(const std::optional<std::string>& part, char mark) {
    return (part && !part->empty()) ? mark + *part : std::string();
}

// Host names that the browsers' IDNA rules allow and libidn2's stricter IDNA2008 checks refuse
// (symbols, hyphens at label edges or in places 3-4, some right-to-left digits). Refusing a
// few odd server names is the safe side of the difference.
const std::set<std::string> kStricterIdna = {
    "http://\u2603.com/",         "http://xn--n3h.com/",     "http://\U0001F600.kr/",
    "http://ab--c.\uD55C\uAD6D/", "http://-x.\uD55C\uAD6D/", "http://%E2%98%83.com/",
    "http://\u0661.\u0662/",
};

// Node's URL (scripts/gen-url-oracle.mjs) is the oracle for every entry of the table.
TEST(Url, AgreesWithTheOracle) {
    const auto doc = test::load_json("url_oracle.json");
    // Each entry goes through the JSON reader as a quoted string, so it is made the same way as
    // the table's inputs and compares equal to them. Entries must therefore hold no bare quotes.
    std::set<std::string> stricter;
    for (const auto& s : kStricterIdna)
        stricter.insert(json::Document::parse("\"" + s + "\"")->root().as_string());
    // Counts only the URLs that both sides accept. The check after the loop keeps a nearly empty
    // table from passing unnoticed.
    int checked = 0;
    for (const auto& e : test::at(doc.root(), "urls").as_array()) {
        const std::string& input = test::text(e, "input");
        auto url = Url::parse(input);
        // Checked before the general cases, because here the two sides are meant to disagree. If
        // the table also records a failure, the entry no longer belongs in the set, and the test
        // says so.
        if (stricter.count(input)) {
            EXPECT_FALSE(url) << input;
            EXPECT_FALSE(e.find("failure")) << "now refused by the oracle too: " << input;
            continue;
        }
        if (e.find("failure")) {
            EXPECT_FALSE(url) << "accepted " << testing::PrintToString(input) << " as "
                              << url->href();
            continue;
        }
        // Recorded as a failure, then skipped: the comparisons below need a parsed URL, and the
        // remaining entries should still run.
        if (!url) {
            ADD_FAILURE() << "refused " << testing::PrintToString(input) << ": "
                          << to_text(url.error());
            continue;
        }
        ++checked;
        EXPECT_EQ(url->href(), test::text(e, "href")) << input;
        // scheme() leaves out the colon that the table's protocol field includes.
        EXPECT_EQ(url->scheme() + ":", test::text(e, "protocol")) << input;
        EXPECT_EQ(url->username(), test::text(e, "username")) << input;
        EXPECT_EQ(url->password(), test::text(e, "password")) << input;
        EXPECT_EQ(url->host(), test::text(e, "hostname")) << input;
        // An absent port is written as empty text in the table.
        EXPECT_EQ(url->port() ? std::to_string(*url->port()) : "", test::text(e, "port")) << input;
        EXPECT_EQ(url->path(), test::text(e, "pathname")) << input;
        EXPECT_EQ(search_of(url->query(), '?'), test::text(e, "search")) << input;
        EXPECT_EQ(search_of(url->fragment(), '#'), test::text(e, "hash")) << input;
        // A serialized URL reads back as itself.
        auto again = Url::parse(url->href());
        ASSERT_TRUE(again) << url->href();
        EXPECT_EQ(again->href(), url->href());
    }
    EXPECT_GT(checked, 100);
}

TEST(Url, FormEncodingAgreesWithTheOracle) {
    const auto doc = test::load_json("url_oracle.json");
    for (const auto& f : test::at(doc.root(), "forms").as_array()) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& p : test::at(f, "pairs").as_array())
            pairs.emplace_back(p.as_array().at(0).as_string(), p.as_array().at(1).as_string());
        EXPECT_EQ(form_urlencoded(pairs), test::text(f, "serialized"));
    }
}

TEST(Url, FormEncodingOfNames) {
    std::string out;
    // The function appends, hence the clear() before its second use. A space becomes "+", so a
    // real plus must be escaped as %2B to stay distinct. Each Korean syllable turns into three
    // escaped UTF-8 bytes.
    append_form_urlencoded(out, "보고서 v1&2=+.pdf");
    EXPECT_EQ(out, "%EB%B3%B4%EA%B3%A0%EC%84%9C+v1%262%3D%2B.pdf");
    out.clear();
    // Of the punctuation here only "*", "-", "." and "_" stay as they are; "~" and "!" are
    // escaped.
    append_form_urlencoded(out, "a*b-c._~!");
    EXPECT_EQ(out, "a*b-c._%7E%21");
}

// With no pairs, an empty query is dropped together with its "?". New pairs follow an existing
// query after "&", an empty value keeps its "=", and the fragment stays last.
TEST(Url, AppendQueryPairs) {
    struct Case {
        std::string url;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string href;
    } cases[] = {
        {"https://h/p", {}, "https://h/p"},
        {"https://h/p?", {}, "https://h/p"},
        {"https://h/p", {{"limit", "50"}}, "https://h/p?limit=50"},
        {"https://h/p?a=1", {{"filename", "a b&c"}}, "https://h/p?a=1&filename=a+b%26c"},
        {"https://h/p?", {{"filename", ""}}, "https://h/p?filename="},
        {"https://h/p#f", {{"k", "v"}}, "https://h/p?k=v#f"},
    };
    for (auto& c : cases) {
        auto url = Url::parse(c.url);
        ASSERT_TRUE(url);
        url->append_query_pairs(c.pairs);
        EXPECT_EQ(url->href(), c.href) << c.url;
    }
}

TEST(Url, SetScheme) {
    struct Case {
        std::string url, scheme;
        bool ok;
        std::string href;
    } cases[] = {
        {"http://localhost:3000/x", "https", true, "https://localhost:3000/x"},
        {"http://h:443/", "https", true, "https://h/"},
        {"https://h/base/", "wss", true, "wss://h/base/"},
        {"https://h/", "WSS", true, "wss://h/"},
        {"https://h/", "foo", false, "https://h/"},
        {"foo://h/", "https", false, "foo://h/"},
        {"https://u@h/", "file", false, "https://u@h/"},
        {"https://h:1/", "file", false, "https://h:1/"},
        {"file:///x", "https", false, "file:///x"},
        {"https://h/", "", false, "https://h/"},
        {"https://h/", "ht tp", false, "https://h/"},
    };
    for (auto& c : cases) {
        auto url = Url::parse(c.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->set_scheme(c.scheme), c.ok) << c.url << " -> " << c.scheme;
        // Checked for refused changes too: they must leave the URL as it was.
        EXPECT_EQ(url->href(), c.href);
    }
}

TEST(Url, HostKindsAndErrors) {
    EXPECT_EQ(Url::parse("https://[::1]:8443/")->host_kind(), HostKind::Ipv6);
    EXPECT_EQ(Url::parse("https://0x7f.1/")->host_kind(), HostKind::Ipv4);
    // The last part of a short IPv4 form fills all the remaining bytes, so 0x7f.1 is 0x7F followed
    // by 00 00 01.
    EXPECT_EQ(Url::parse("https://0x7f.1/")->ipv4(), 0x7F000001u);
    EXPECT_EQ(Url::parse("foo://127.0.0.1/")->host_kind(), HostKind::Opaque);
    EXPECT_EQ(Url::parse("mailto:x")->host_kind(), HostKind::None);
    EXPECT_EQ(Url::parse("file:///x")->host_kind(), HostKind::Empty);
    EXPECT_EQ(Url::parse("https://h/")->port_or_known_default(), 443);
    EXPECT_EQ(Url::parse("foo://h/")->port_or_known_default(), std::nullopt);
    EXPECT_EQ(Url::parse("https://h:99999/").error(), UrlError::InvalidPort);
    EXPECT_EQ(Url::parse("example.com").error(), UrlError::RelativeUrlWithoutBase);
    EXPECT_EQ(Url::parse("https://").error(), UrlError::EmptyHost);
    EXPECT_EQ(to_text(UrlError::InvalidIpv6Address), "invalid IPv6 address");
}

} // namespace
} // namespace qz::protocol
