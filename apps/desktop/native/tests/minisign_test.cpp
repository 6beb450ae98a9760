/*
 * Runs signature files through the whole verification chain and compares the resulting text. The
 * chain reads the key, reads the signature, starts a verifier, feeds it the package in pieces and
 * finishes; the first failing step supplies the verdict. Test material is signed on the spot, then
 * altered line by line with a pair of helpers that split and rejoin the file.
 */
#include "update/minisign.hpp"

#include "base64.hpp"
#include "support/signing.hpp"
#include "update/texts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qz::desktop::update::minisign {
namespace {

// A view only: the text must outlive the span.
std::span<const std::uint8_t> span(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The verdict on `package` for a key setting and a signature file: empty when it verifies.
std::string verdict(std::string_view pubkey, std::string_view signature_file, std::string_view package,
                    std::size_t piece = 7) {
    // The key is read first, so a bad key hides any fault in the signature file.
    auto key = read_public_key(pubkey);
    if (!key) return key.error();
    auto signature = read_signature(signature_file);
    if (!signature) return signature.error();
    auto verifier = Verifier::start(*key, std::move(*signature));
    if (!verifier) return verifier.error();
    // The 27-byte test package goes in as pieces of 7, 7, 7 and 6, since substr shortens the last
    // one. An empty package skips the loop and goes straight to finish.
    for (std::size_t at = 0; at < package.size(); at += piece) verifier->update(span(package.substr(at, piece)));
    auto done = verifier->finish();
    return done ? "" : done.error();
}

// Only text ended by a newline counts as a line; anything after the last newline is dropped.
std::vector<std::string> lines(const std::string& file) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (auto eol = file.find('\n'); eol != std::string::npos; at = eol + 1, eol = file.find('\n', at))
        out.push_back(file.substr(at, eol - at));
    return out;
}

// Ends every line with a newline, so it undoes lines() for a file that ends in one.
std::string join(const std::vector<std::string>& l) {
    std::string out;
    for (const auto& x : l) out += x + "\n";
    return out;
}

TEST(Minisign, SignedPackageVerifiesAndEveryAlterationFails) {
    const std::string package = "#!/bin/sh\necho new version\n";
    const auto good = test::sign(package);
    // Signing the same package again gives a different key, which the "another key" case relies
    // on.
    const auto other = test::sign(package);
    const auto legacy = test::sign(package, "Ed");
    auto l = lines(good.signature);
    ASSERT_EQ(l.size(), 4u);
    // The third line is the trusted comment. It is covered by a signature of its own, so changing
    // it must fail although the package is intact.
    auto changed_comment = l;
    changed_comment[2] += "x";
    auto crlf = good.signature;
    // After the insertion the newline sits at at + 1, so the search resumes at at + 2; starting
    // any earlier would find the same newline again without end.
    for (auto at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");

    // The file texts are owned strings because several rows build them from temporaries.
    struct Case {
        std::string_view name;
        std::string pubkey, signature, package;
        std::string_view expected;
    };
    // The key setting is Base64 of a whole key file, so valid Base64 that decodes to a single line
    // is still a bad key. In the "five lines" row the empty last entry adds one blank line.
    const Case cases[] = {
        {"good", good.pubkey, good.signature, package, ""},
        {"no final line end", good.pubkey, good.signature.substr(0, good.signature.size() - 1), package, ""},
        {"CR LF line ends", good.pubkey, crlf, package, ""},
        {"empty package signed", good.pubkey, good.signature, "", texts::kSignatureMismatch},
        {"one byte changed", good.pubkey, good.signature, "#!/bin/sh\necho new versioN\n", texts::kSignatureMismatch},
        {"trusted comment changed", good.pubkey, join(changed_comment), package, texts::kSignatureMismatch},
        {"another key", other.pubkey, good.signature, package, texts::kOtherKey},
        {"legacy algorithm", legacy.pubkey, legacy.signature, package, texts::kUnsupportedAlgorithm},
        {"three lines", good.pubkey, join({l[0], l[1], l[2]}), package, texts::kBadSignatureFile},
        {"five lines", good.pubkey, join({l[0], l[1], l[2], l[3], ""}), package, texts::kBadSignatureFile},
        {"bad Base64", good.pubkey, join({l[0], l[1] + "=", l[2], l[3]}), package, texts::kBadSignatureFile},
        {"no comment line", good.pubkey, join({"comment", l[1], l[2], l[3]}), package, texts::kBadSignatureFile},
        {"no key", "", good.signature, package, texts::kNoKey},
        {"key not Base64", "not a key", good.signature, package, texts::kBadKey},
        {"key file of one line", base64::encode(span(l[1])), good.signature, package, texts::kBadKey},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.pubkey, c.signature, c.package), c.expected) << c.name;
    // The hash does not depend on how the package is cut into pieces.
    EXPECT_EQ(verdict(good.pubkey, good.signature, package, 1), "");
    // Larger than the package, so everything goes in with one update.
    EXPECT_EQ(verdict(good.pubkey, good.signature, package, 4096), "");
    EXPECT_EQ(good.pubkey.size(), 152u);
}

} // namespace
} // namespace qz::desktop::update::minisign
