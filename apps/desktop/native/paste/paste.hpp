#pragma once
// Paste staging: a pasted file or picture has no path of its own, so its bytes are streamed
// into a private file per signed-in user, and the finished file is resolvable by token like a
// picked one. Not thread-safe by itself: `Files` holds it behind its own lock.

#include "files/picked.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::desktop {

struct AppHandle;

namespace paste {

inline constexpr std::size_t kMaxStaged = 10;
inline constexpr std::size_t kMaxChunk = 1'048'576;

inline constexpr std::string_view kUnreadable =
    "붙여넣은 파일을 읽을 수 없습니다. 다시 붙여넣어 주세요.";
inline constexpr std::string_view kUnsavable =
    "붙여넣은 파일을 저장할 수 없습니다. 저장 공간을 확인하세요.";

// One staged paste. Dropping it deletes its file unless `keep` is set (handed to an offer).
class CopyFile {
public:
    CopyFile(std::filesystem::path path, PickedFile file) : path_(std::move(path)), file_(std::move(file)) {}
    CopyFile(CopyFile&& o) noexcept;
    CopyFile& operator=(CopyFile&&) = delete;
    CopyFile(const CopyFile&) = delete;
    ~CopyFile();

    const std::filesystem::path& path() const { return path_; }
    const PickedFile& file() const { return file_; }
    bool keep = false;

private:
    std::filesystem::path path_; // empty once moved from
    PickedFile file_;
};

// "<cache folder>/clipboard/<user id>", or kUnsavable when there is no cache folder. Does not
// create it.
Result<std::filesystem::path, std::string> directory(const AppHandle& app, const protocol::Uuid& user);

// Deletes staged files left in `folder` (names that are UUIDs), except the paths in `keep`.
// Ignores every error; never removes a folder or another name.
void prune(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& keep);

class Staging {
public:
    Result<protocol::Uuid, std::string> begin(const std::filesystem::path& folder, std::string_view name,
                                              std::uint64_t size, std::string_view content_type);
    Result<void, std::string> append(const protocol::Uuid& token, std::uint64_t offset,
                                     std::span<const std::uint8_t> chunk);
    // The staged file and its record once it holds exactly the announced size.
    std::optional<std::pair<std::filesystem::path, PickedFile>> ready(const protocol::Uuid& token) const;
    // Removes the entry; `keep` decides whether its file stays on disk.
    bool remove(const protocol::Uuid& token, bool keep);
    // The staged files' paths (a prune at a sign-in keeps them).
    std::vector<std::filesystem::path> paths() const;
    std::size_t size() const { return entries_.size(); }

private:
    std::map<protocol::Uuid, CopyFile> entries_;
};

} // namespace paste
} // namespace qz::desktop
