#pragma once
#include "platform/com/ComTypes.h"

#include <QString>

namespace platform::com {

// Length-prefixed texts as COM allocates them; any side may free what the other allocated.
BSTR SysAllocString(const OLECHAR* text);                  // up to the terminating zero; null gives null
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length); // text may be null: zeroes
void SysFreeString(BSTR text);
std::uint32_t SysStringLen(BSTR text); // characters; 0 for null

BSTR BStrFromQString(const QString& text);
QString QStringFromBStr(BSTR text); // the whole length, embedded zeroes included

// Owns one BSTR.
class BStr {
public:
    BStr() = default;
    explicit BStr(const QString& text) : m_text(BStrFromQString(text)) {}
    ~BStr() { SysFreeString(m_text); }
    BStr(const BStr&) = delete;
    BStr& operator=(const BStr&) = delete;

    BSTR get() const { return m_text; }
    // Gives up ownership.
    BSTR release()
    {
        BSTR text = m_text;
        m_text = nullptr;
        return text;
    }
    QString text() const { return QStringFromBStr(m_text); }

private:
    BSTR m_text = nullptr;
};

} // namespace platform::com
