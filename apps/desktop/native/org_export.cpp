#include "org_export.hpp"

#include "base64.hpp"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace qz::desktop::org_export {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes utf8(std::string_view text) { return Bytes(text.begin(), text.end()); }

// glibc's CP949 is the Korean Windows code page (the unified Hangul code): every modern
// syllable, not only the 2,350 of plain EUC-KR. No //TRANSLIT or //IGNORE: a character without
// a CP949 form must fail the export, never be dropped or replaced.
qz::Result<Bytes, std::string> cp949(std::string_view text) {
    iconv_t cd = ::iconv_open("CP949", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return qz::unexpected(std::string(texts::kNotCp949));
    Bytes out(text.size() * 2 + 16);
    auto* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    auto* dst = reinterpret_cast<char*>(out.data());
    std::size_t out_left = out.size();
    // Two bytes per character at most, and UTF-8 needs at least one per character, so the
    // buffer cannot run out; any failure is a character (or byte) CP949 cannot hold.
    const std::size_t rc = ::iconv(cd, &in, &in_left, &dst, &out_left);
    const bool flushed = rc != static_cast<std::size_t>(-1) &&
                         ::iconv(cd, nullptr, nullptr, &dst, &out_left) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    if (!flushed) return qz::unexpected(std::string(texts::kNotCp949));
    out.resize(out.size() - out_left);
    return out;
}

} // namespace

qz::Result<Bytes, std::string> bytes(ContactFile kind, std::string_view content) {
    switch (kind) {
    case ContactFile::xlsx: {
        auto decoded = base64::decode(content);
        if (!decoded) return qz::unexpected(std::string(texts::kBadWorkbook));
        return std::move(*decoded);
    }
    case ContactFile::csv: {
        Bytes out{0xEF, 0xBB, 0xBF};
        out.insert(out.end(), content.begin(), content.end());
        return out;
    }
    case ContactFile::cp949:
        return cp949(content);
    case ContactFile::vcf:
        return utf8(content);
    }
    return utf8(content);
}

std::string_view extension(ContactFile kind) {
    switch (kind) {
    case ContactFile::xlsx: return "xlsx";
    case ContactFile::csv:
    case ContactFile::cp949: return "csv";
    case ContactFile::vcf: return "vcf";
    }
    return "";
}

std::string_view filter_name(ContactFile kind) {
    switch (kind) {
    case ContactFile::xlsx: return "Excel 통합 문서";
    case ContactFile::csv:
    case ContactFile::cp949: return "CSV 연락처";
    case ContactFile::vcf: return "vCard 연락처";
    }
    return "";
}

std::string default_name(ContactFile kind, const std::tm& local_day, std::optional<std::uint32_t> part) {
    std::array<char, 16> day{};
    std::strftime(day.data(), day.size(), "%Y%m%d", &local_day);
    std::string name = "조직도_";
    name += day.data();
    if (part) {
        std::array<char, 16> suffix{};
        std::snprintf(suffix.data(), suffix.size(), "_%02u", static_cast<unsigned>(*part));
        name += suffix.data();
    }
    name += '.';
    name += extension(kind);
    return name;
}

} // namespace qz::desktop::org_export
