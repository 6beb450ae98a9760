#pragma once
// The fixed words of sealing. Both ends must use the same values; they are build settings
// (CMake cache variables QZ_SEAL_LABEL, QZ_SEAL_REQUEST_TAG, QZ_SEAL_ANSWER_TAG,
// QZ_SEAL_STREAM_TAG, QZ_SEAL_CLIENT_WORD, QZ_SEAL_SERVER_WORD) so that a server speaking
// other words can be matched without touching the code. The dev server reads the same values.

#include <string_view>

#ifndef QZ_SEAL_LABEL
#define QZ_SEAL_LABEL "norvale-sealing-v1"
#endif
#ifndef QZ_SEAL_REQUEST_TAG
#define QZ_SEAL_REQUEST_TAG "call"
#endif
#ifndef QZ_SEAL_ANSWER_TAG
#define QZ_SEAL_ANSWER_TAG "reply"
#endif
#ifndef QZ_SEAL_STREAM_TAG
#define QZ_SEAL_STREAM_TAG "ws"
#endif
#ifndef QZ_SEAL_CLIENT_WORD
#define QZ_SEAL_CLIENT_WORD "client"
#endif
#ifndef QZ_SEAL_SERVER_WORD
#define QZ_SEAL_SERVER_WORD "server"
#endif

namespace qz::protocol::transport {

// HKDF info prefix, the same for every sealed body and both directions.
inline constexpr std::string_view kSealLabel = QZ_SEAL_LABEL;
// First word of a request context, of an answer context and of a frame context.
inline constexpr std::string_view kRequestTag = QZ_SEAL_REQUEST_TAG;
inline constexpr std::string_view kAnswerTag = QZ_SEAL_ANSWER_TAG;
inline constexpr std::string_view kStreamTag = QZ_SEAL_STREAM_TAG;
// Direction words of the frames the client sends and of those the server sends.
inline constexpr std::string_view kClientWord = QZ_SEAL_CLIENT_WORD;
inline constexpr std::string_view kServerWord = QZ_SEAL_SERVER_WORD;

// The peer checks the same lengths; a setting of another length is a build mistake.
static_assert(kSealLabel.size() == 18, "the sealing label is 18 bytes");
static_assert(kRequestTag.size() == 4 && kAnswerTag.size() == 5 && kStreamTag.size() == 2,
              "tag lengths are 4, 5 and 2");
static_assert(kClientWord.size() == 6 && kServerWord.size() == 6, "direction words are 6 bytes");

// Sealed body layout: magic, salt, nonce, ciphertext, tag.
inline constexpr std::string_view kSealMagic = "QV01";
inline constexpr std::size_t kSaltSize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kHeaderSize = 4 + kSaltSize + kNonceSize; // 48
inline constexpr std::size_t kSealOverhead = kHeaderSize + kTagSize;   // 64

} // namespace qz::protocol::transport
