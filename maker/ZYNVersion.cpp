#include "maker/ZYNVersion.h"
#include "maker/ZYNVersionInfo.h"

#include <QByteArray>

namespace maker {

namespace {
// Kept in the program file in a section of its own (the linker keeps it, being marked used), so
// that the fields can be read from the file without running it.
__attribute__((used, section(".zyn_version"))) const char kVersionBlock[] =
    "CompanyName=" ZYN_VERSION_COMPANY_NAME "\0"
    "FileDescription=" ZYN_VERSION_FILE_DESCRIPTION "\0"
    "FileVersion=" ZYN_VERSION_FILE_VERSION "\0"
    "InternalName=" ZYN_VERSION_INTERNAL_NAME "\0"
    "LegalCopyright=" ZYN_VERSION_LEGAL_COPYRIGHT "\0"
    "LegalTradeMarks=" ZYN_VERSION_LEGAL_TRADEMARKS "\0"
    "OriginalFileName=" ZYN_VERSION_ORIGINAL_FILE_NAME "\0"
    "ProductName=" ZYN_VERSION_PRODUCT_NAME "\0"
    "ProductVersion=" ZYN_VERSION_PRODUCT_VERSION "\0"
    "Comments=" ZYN_VERSION_COMMENTS "\0";
} // namespace

QString BuildVersion() { return QStringLiteral(ZYN_VERSION_FILE_VERSION); }

QByteArray BuildVersionBlock() { return QByteArray(kVersionBlock, sizeof kVersionBlock - 1); }

} // namespace maker
