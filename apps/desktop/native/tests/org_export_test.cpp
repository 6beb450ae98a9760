/*
 * Checks how contact exports become file bytes, how the file kind is read from JSON and how
 * default names are built. A table drives the small conversions, each ending in exact bytes or an
 * exact refusal text. The wider CP949 test runs /usr/bin/python3 through a shell, reads its table
 * from a pipe and replays each line through the same bytes() call.
 */
#include "org_export.hpp"

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/json/value.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace qz::desktop::org_export {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes b(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v) out.push_back(static_cast<std::uint8_t>(x));
    return out;
}

struct BytesCase {
    ContactFile kind;
    std::string content;
    std::optional<Bytes> bytes; // none: refused with `error`
    std::string_view error;
};

TEST(ContactFileBytes, ConvertsEachKindOrRefuses) {
    // csv gets the UTF-8 mark EF BB BF even when empty, vcf passes through unchanged, and cp949
    // has no mark. xlsx content is strict Base64: "QQ" lacks its padding, a trailing newline is
    // refused, and "QR==" fails because R is 17, 010001 in binary, whose low four bits belong to
    // no byte and must be zero.
    const BytesCase cases[] = {
        {ContactFile::csv, "", b({0xEF, 0xBB, 0xBF}), ""},
        {ContactFile::csv, "이", b({0xEF, 0xBB, 0xBF, 0xEC, 0x9D, 0xB4}), ""},
        {ContactFile::vcf, "BEGIN:VCARD\r\n", Bytes{'B', 'E', 'G', 'I', 'N', ':', 'V', 'C', 'A', 'R', 'D', '\r', '\n'}, ""},
        {ContactFile::vcf, "", Bytes{}, ""},
        {ContactFile::cp949, "가", b({0xB0, 0xA1}), ""},
        {ContactFile::cp949, "a,가\r\n", b({'a', ',', 0xB0, 0xA1, '\r', '\n'}), ""},
        // A syllable outside the 2,350 of plain EUC-KR, from the extended Hangul area.
        {ContactFile::cp949, "똠", b({0x8C, 0x63}), ""},
        {ContactFile::cp949, "가😀", std::nullopt, texts::kNotCp949},
        {ContactFile::cp949, "\xC3", std::nullopt, texts::kNotCp949}, // cut-off UTF-8
        {ContactFile::xlsx, "QQ==", b({0x41}), ""},
        {ContactFile::xlsx, "", Bytes{}, ""},
        {ContactFile::xlsx, "QQ", std::nullopt, texts::kBadWorkbook},
        {ContactFile::xlsx, "QQ==\n", std::nullopt, texts::kBadWorkbook},
        {ContactFile::xlsx, "QR==", std::nullopt, texts::kBadWorkbook},
    };
    for (const auto& c : cases) {
        const auto got = bytes(c.kind, c.content);
        if (c.bytes) {
            ASSERT_TRUE(got) << c.content << ": " << got.error();
            EXPECT_EQ(*got, *c.bytes) << c.content;
        } else {
            ASSERT_FALSE(got) << c.content;
            EXPECT_EQ(got.error(), c.error);
        }
    }
}

// Covers code points up to U+FFFF, with no four-byte form. U+AC00 takes the last branch:
// 0xE0|0x0A, 0x80|0x30 and 0x80|0x00 give EA B0 80.
std::string utf8(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) s += static_cast<char>(cp);
    else if (cp < 0x800) s += static_cast<char>(0xC0 | (cp >> 6)), s += static_cast<char>(0x80 | (cp & 0x3F));
    else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// Every character of the Basic Multilingual Plane is encoded as Python's "cp949" codec does it,
// or refused where that codec refuses it.
TEST(ContactFileBytes, Cp949MatchesAnIndependentCodec) {
    // The text sits inside double quotes on a shell command line, so it uses single quotes and no
    // dollar sign or backtick. Surrogates are skipped because they have no UTF-8 form to pass to
    // bytes().
    const char* script =
        "import sys\n"
        "for cp in range(0x10000):\n"
        "    if 0xD800 <= cp <= 0xDFFF: continue\n"
        "    try: print('%x %s' % (cp, chr(cp).encode('cp949').hex()))\n"
        "    except UnicodeEncodeError: print('%x -' % cp)\n";
    const std::string command = std::string("/usr/bin/python3 -c \"") + script + "\"";
    // pclose as the deleter also reaps the child when an assertion leaves early. popen succeeds
    // once the shell starts, so a missing interpreter shows up later, as an empty table.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::string table;
    std::array<char, 65536> buf{};
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0;) table.append(buf.data(), n);
    std::istringstream lines(table);
    std::string cp_hex, expected;
    std::size_t compared = 0, mismatches = 0;
    while (lines >> cp_hex >> expected) {
        const auto cp = static_cast<std::uint32_t>(std::stoul(cp_hex, nullptr, 16));
        const auto got = bytes(ContactFile::cp949, utf8(cp));
        std::string hex = "-";
        if (got) {
            hex.clear();
            for (auto byte : *got) {
                std::array<char, 3> h{};
                std::snprintf(h.data(), h.size(), "%02x", byte);
                hex += h.data();
            }
        }
        ++compared;
        // Each mismatch is counted but just the first ten are printed, so a broken table does not
        // flood the output.
        if (hex != expected && ++mismatches <= 10) ADD_FAILURE() << "U+" << cp_hex << ": " << hex << " != " << expected;
    }
    // 65536 code points less 2048 surrogates is 63488; a script that died halfway fails here even
    // if each line it printed matched.
    EXPECT_EQ(compared, 0x10000u - 0x800u);
    EXPECT_EQ(mismatches, 0u);
}

TEST(ContactFileRead, StringOrUnitObjectOnly) {
    using qz::protocol::json::Document;
    auto read = [](std::string_view text) {
        auto doc = Document::parse(text);
        EXPECT_TRUE(doc);
        return qz::protocol::json::from_parsed<ContactFile>(doc->root());
    };
    // A kind is read from its bare name or from an object with that one key and a null value;
    // names are case-sensitive.
    EXPECT_EQ(*read(R"("vcf")"), ContactFile::vcf);
    EXPECT_EQ(*read(R"({"vcf":null})"), ContactFile::vcf);
    EXPECT_EQ(*read(R"("cp949")"), ContactFile::cp949);
    EXPECT_EQ(read(R"("CSV")").error().message, "unknown variant `CSV`, expected one of `xlsx`, `csv`, `cp949`, `vcf`");
    EXPECT_FALSE(read(R"({"vcf":1})"));
    EXPECT_FALSE(read(R"({"vcf":null,"csv":null})"));
    EXPECT_FALSE(read("5"));
}

TEST(ContactFileNames, DefaultNameCarriesDayPartAndExtension) {
    std::tm day{};
    day.tm_year = 2025 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 2;
    // The part number is padded to at least two digits, so 1 gives _01 and 123 stays _123. Part 0
    // still gives _00; leaving the part out takes std::nullopt.
    EXPECT_EQ(default_name(ContactFile::xlsx, day, std::nullopt), "조직도_20250102.xlsx");
    EXPECT_EQ(default_name(ContactFile::xlsx, day, 1), "조직도_20250102_01.xlsx");
    EXPECT_EQ(default_name(ContactFile::cp949, day, 0), "조직도_20250102_00.csv");
    EXPECT_EQ(default_name(ContactFile::vcf, day, 123), "조직도_20250102_123.vcf");
    EXPECT_EQ(extension(ContactFile::csv), "csv");
    EXPECT_EQ(filter_name(ContactFile::cp949), "CSV 연락처");
    EXPECT_EQ(filter_name(ContactFile::xlsx), "Excel 통합 문서");
    EXPECT_EQ(filter_name(ContactFile::vcf), "vCard 연락처");
}

} // namespace
} // namespace qz::desktop::org_export
