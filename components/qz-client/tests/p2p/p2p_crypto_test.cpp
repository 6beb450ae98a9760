// The relay key agreement and frame sealing, checked against OpenSSL's AES-256-GCM used directly.
#include "qz/client/p2p/p2p_crypto.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdexcept>

namespace qz::client::p2p_crypto {
namespace {

const std::array<std::uint8_t, kSaltSize> kSalt{0x5f, 0x0e, 0x3c, 0x2a, 0x8b, 0x41, 0x4d, 0x7e,
                                                0x9a, 0x10, 0,    0,    0,    0,    0,    0x42};

// (sender's keys, receiver's keys)
std::pair<Keys, Keys> agree_pair() {
    auto s = Handshake::create();
    auto r = Handshake::create();
    EXPECT_TRUE(s && r);
    // finish() consumes the handshakes, so both key messages are taken first. The roles are
    // opposite, true for the sender, which pairs each side's sealer with the other side's opener.
    auto s_msg = s->key_message();
    auto r_msg = r->key_message();
    auto sender = Handshake::finish(std::move(*s), r_msg, kSalt, true);
    auto recv = Handshake::finish(std::move(*r), s_msg, kSalt, false);
    // ASSERT macros need a function returning void, so a failed agreement ends the test by
    // throwing.
    if (!sender || !recv)
        throw std::runtime_error("no agreement");
    return {std::move(*sender), std::move(*recv)};
}

Bytes frame(std::uint8_t kind, std::string_view payload) {
    Bytes f{kind};
    f.insert(f.end(), payload.begin(), payload.end());
    // Room for the tag lets seal() append it without moving the buffer, which the in-place check
    // further down relies on.
    f.reserve(f.size() + kTagSize);
    return f;
}

// AES-256-GCM seal with OpenSSL alone: ciphertext, then the tag.
Bytes reference_seal(const std::array<std::uint8_t, 32>& key,
                     const std::array<std::uint8_t, 12>& nonce, const Bytes& plain) {
    // GCM ciphertext is as long as the plaintext, so a 10-byte frame gives 26 bytes: 10 of
    // ciphertext and 16 of tag.
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    Bytes out(plain.size() + 16);
    int n = 0;
    EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    EVP_EncryptUpdate(c, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(c, out.data() + n, &n);
    // The tag exists only once encryption has been finalised, so this call must stay after
    // EVP_EncryptFinal_ex.
    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plain.size());
    EVP_CIPHER_CTX_free(c);
    return out;
}

TEST(Handshake, KeyMessageIsTagAndPublicKey) {
    auto h = Handshake::create();
    ASSERT_TRUE(h);
    auto msg = h->key_message();
    ASSERT_EQ(msg.size(), 33u);
    EXPECT_EQ(msg[0], 0x01);
    EXPECT_TRUE(std::equal(h->public_key().begin(), h->public_key().end(), msg.begin() + 1));
    auto other = Handshake::create();
    EXPECT_NE(other->public_key(), h->public_key());
}

TEST(Handshake, BothSidesAgreeOnBothDirections) {
    auto [sender, receiver] = agree_pair();

    // Sender to receiver, twice (the counters move together), then the other way.
    for (int i = 0; i < 2; ++i) {
        auto f = frame(0, R"({"type":"ok"})");
        ASSERT_TRUE(sender.sealer.seal(f));
        // One byte of kind, 13 of JSON and 16 of tag make 30.
        EXPECT_EQ(f.size(), 1 + 13 + 16u);
        // The second round opens only if both counters moved on together after the first.
        auto opened = receiver.opener.open(f);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->kind, 0);
        EXPECT_EQ(std::string(opened->payload.begin(), opened->payload.end()), R"({"type":"ok"})");
    }
    // Each direction has its own counter: this is the first frame back, after two the other way.
    auto back = frame(1, "file bytes");
    ASSERT_TRUE(receiver.sealer.seal(back));
    auto opened = sender.opener.open(back);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->kind, 1);
    EXPECT_EQ(std::string(opened->payload.begin(), opened->payload.end()), "file bytes");

    // The directions have different keys: a frame does not open with its own side's opener.
    auto mine = frame(1, "x");
    ASSERT_TRUE(sender.sealer.seal(mine));
    EXPECT_FALSE(sender.opener.open(mine));
}

TEST(Handshake, DifferentSaltOrRoleGivesOtherKeys) {
    auto s = Handshake::create();
    auto r = Handshake::create();
    auto s_msg = s->key_message();
    auto r_msg = r->key_message();
    auto other_salt = kSalt;
    other_salt[0] ^= 1;
    auto sender = Handshake::finish(std::move(*s), r_msg, kSalt, true);
    // Both sides still finish without error when the salts differ by one bit; the mismatch
    // surfaces at the first open().
    auto receiver = Handshake::finish(std::move(*r), s_msg, other_salt, false);
    ASSERT_TRUE(sender && receiver);
    auto f = frame(0, "{}");
    ASSERT_TRUE(sender->sealer.seal(f));
    EXPECT_FALSE(receiver->opener.open(f));
}

TEST(Handshake, RefusesMalformedOrOwnKeyMessage) {
    auto peer = Handshake::create();
    auto good = peer->key_message();
    std::vector<Bytes> bad;
    bad.emplace_back(good.begin(), good.end() - 1); // 32 bytes
    bad.push_back(good);
    bad.back().push_back(0); // 34 bytes
    bad.push_back(good);
    bad.back()[0] = 0x02;
    bad.push_back(good);
    bad.back()[0] = 0x00;
    bad.emplace_back();
    for (const auto& msg : bad) {
        auto h = Handshake::create();
        EXPECT_FALSE(Handshake::finish(std::move(*h), msg, kSalt, true)) << msg.size();
    }
    auto h = Handshake::create();
    auto own = h->key_message();
    // This message has the right length and first byte, so it is refused for carrying our own key.
    EXPECT_FALSE(Handshake::finish(std::move(*h), own, kSalt, false));
    // The all-zero point gives an all-zero secret, which X25519 refuses.
    Bytes zero(33, 0);
    // A valid first byte gets the message past the shape checks, leaving the key itself as the
    // reason to refuse.
    zero[0] = 0x01;
    auto z = Handshake::create();
    EXPECT_FALSE(Handshake::finish(std::move(*z), zero, kSalt, true));
}

TEST(Sealing, NonceIsFourZerosThenCounterBigEndian) {
    EXPECT_EQ(frame_nonce(0), (std::array<std::uint8_t, 12>{}));
    EXPECT_EQ(frame_nonce(1), (std::array<std::uint8_t, 12>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // Distinct bytes show the order: the highest, 1, lands at index 4 and the lowest, 8, at index
    // 11.
    EXPECT_EQ(frame_nonce(0x0102030405060708),
              (std::array<std::uint8_t, 12>{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));

    std::array<std::uint8_t, 32> key{};
    // The bytes run 1, 8, 15 up to 218 without wrapping, so all differ and a key used in the wrong
    // order would show.
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    auto sealer = Sealer::create(key);
    ASSERT_TRUE(sealer);
    for (std::uint64_t i = 0; i < 3; ++i) {
        auto f = frame(1, "payload " + std::to_string(i));
        const Bytes plain = f;
        const auto* before = f.data();
        ASSERT_TRUE(sealer->seal(f));
        EXPECT_EQ(f.data(), before) << "sealed in place";
        // Seal number i uses nonce i, and the counter then stands at i + 1.
        EXPECT_EQ(f, reference_seal(key, frame_nonce(i), plain)) << i;
        EXPECT_EQ(sealer->counter(), i + 1);
    }
}

TEST(Sealing, FailedOpenLeavesCounterUnchanged) {
    std::array<std::uint8_t, 32> key{};
    key[3] = 9;
    auto opener = Opener::create(key);
    ASSERT_TRUE(opener);

    // Sealed with OpenSSL directly so the test can pick any nonce, in or out of turn.
    auto sealed0 = reference_seal(key, frame_nonce(0), frame(0, "first"));
    auto altered = sealed0;
    // Index 2 lies inside the ciphertext, so the tag no longer matches.
    altered[2] ^= 0x40;
    EXPECT_FALSE(opener->open(altered));
    EXPECT_FALSE(opener->open(Bytes(15, 0)));
    // Genuine, but sealed under nonce 1 while the opener still expects 0.
    EXPECT_FALSE(opener->open(reference_seal(key, frame_nonce(1), frame(0, "skips one"))));
    // Had a failure advanced the counter, the genuine first frame below would no longer open.
    EXPECT_EQ(opener->counter(), 0u);

    auto ok = opener->open(sealed0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(opener->counter(), 1u);
    // The same frame again is a replay under the next nonce.
    EXPECT_FALSE(opener->open(sealed0));

    // An empty plaintext counts but yields nothing; the tag alone is 16 bytes.
    EXPECT_FALSE(opener->open(reference_seal(key, frame_nonce(1), Bytes{})));
    // The empty frame authenticated, so it used up nonce 1 although open() returned nothing; the
    // next frame needs nonce 2.
    EXPECT_EQ(opener->counter(), 2u);
    auto kind2 = opener->open(reference_seal(key, frame_nonce(2), frame(2, "z")));
    ASSERT_TRUE(kind2);
    EXPECT_EQ(kind2->kind, 2); // the reader decides what an unknown kind means
}

// Known answers, and the same digest whether the bytes come at once or in pieces.
TEST(Sha256, DigestTextOfAFile) {
    const std::string abc = "abc";
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size());
    Sha256 whole;
    whole.update(bytes);
    EXPECT_EQ(p2p::hex(whole.finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // finish() also resets the state, so calling it again gives the digest of no input at all.
    EXPECT_EQ(p2p::hex(whole.finish()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"); // afresh

    Sha256 pieces;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        pieces.update(bytes.subspan(i, 1));
    EXPECT_EQ(p2p::hex(pieces.finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 0x00 and 0x0f check that each byte keeps its leading zero and yields two digits.
    const std::uint8_t edge[] = {0x00, 0x0f, 0xf0, 0xff};
    EXPECT_EQ(p2p::hex(edge), "000ff0ff");
}

} // namespace
} // namespace qz::client::p2p_crypto
