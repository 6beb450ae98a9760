#pragma once
// The organisation contact export: the kinds of file the page can export (the conversion and
// the save dialog come with the export issue).

#include "qz/protocol/json/record.hpp"

namespace qz::desktop {

enum class ContactFile { xlsx, csv, cp949, vcf };
QZ_JSON_ENUM(ContactFile, "xlsx", "csv", "cp949", "vcf");

} // namespace qz::desktop
