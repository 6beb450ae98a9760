#pragma once
// The organisation contact export: the page renders the file; here its content becomes the
// exact bytes to store, and the save dialog learns the kind's name, extension and filter.

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/result.hpp"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::desktop::org_export {

namespace texts {
inline constexpr std::string_view kBadWorkbook = "Excel 파일을 만들 수 없습니다.";
inline constexpr std::string_view kNotCp949 =
    "CP949로 표현할 수 없는 문자가 있습니다. CSV 인코딩을 UTF-8로 바꿔 주세요.";
} // namespace texts

enum class ContactFile { xlsx, csv, cp949, vcf };
QZ_JSON_ENUM(ContactFile, "xlsx", "csv", "cp949", "vcf");

// The bytes to write for `content`, or the text shown to the user.
qz::Result<std::vector<std::uint8_t>, std::string> bytes(ContactFile kind, std::string_view content);

// Without the dot: "xlsx", "csv" (both CSV kinds), "vcf".
std::string_view extension(ContactFile kind);
// The save dialog's one filter name.
std::string_view filter_name(ContactFile kind);

// "조직도_" + the local day as %Y%m%d + "_%02d" of `part` when given + "." + the extension.
std::string default_name(ContactFile kind, const std::tm& local_day, std::optional<std::uint32_t> part);

} // namespace qz::desktop::org_export
