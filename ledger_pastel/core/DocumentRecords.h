#pragma once
// The in-memory records through which the document members hand one document header and one
// document line to the record builders (DocumentHeaderRecord.h, DocumentLineRecord.h).
#include <QDate>
#include <QString>

#include <array>
#include <cstdint>

namespace pastel {

struct TDocumentHeader {
    QString DocNo;
    int32_t DocType = 0;
    QString Mark1;
    QString Mark2;
    QString Account;
    QDate DocDate;
    QString CustomerRef;
    QString IncExcText;
    int32_t DiscountHundredths = 0;
    std::array<QString, 3> TextLines1;
    std::array<QString, 5> TextLines2;
    QString SalesCode;
    int16_t SettlementTerms = 0;
    QString ExtraCode;
    QDate DueDate;
    QString ContactPhone;
    QString ContactName;
    QString ContactFax;
    double ExchangeRate = 0;
    int16_t CurrencyDivides = 0;
    QString ExtraText16;
    QString ExtraText10;
    int16_t PeriodOverride = 0;
    bool SupplierDocument = false;
    double Discount = 0;
    QString YesNoText;
    bool Flag1 = false;
};

struct TDocumentLine {
    uint8_t LineUserID = 0;
    QString LineDocNo;
    int32_t LineDocType = 0;
    QString LineText12;
    QString LineSalesCode;
    double Cost = 0;
    double Quantity = 0;
    double UnitPrice = 0;
    double UnitPriceInclusive = 0;
    QString UnitSize;
    int16_t TaxCode = 0;
    int16_t DiscountType = 0;
    int32_t LineDiscountHundredths = 0;
    QString Code;
    QString Description;
    int32_t LineType = 0;
    QString StoreCode;
    QString ExtraLineCode;
    int16_t Extra16 = 0;
    QString Extra8Text;
    int32_t LineNumber = 0;
    int32_t Extra32 = 0;
    bool LineInclusive = false;
};

// Document types the builders store as another: 303 is kept as 103.
inline int32_t StoredDocumentType(int32_t docType) { return docType == 303 ? 103 : docType; }

// Types whose header and lines carry the user 240 instead of the Pastel user.
inline bool IsSystemUserDocument(int32_t docType)
{
    return docType == 7 || docType == 101 || docType == 102 || docType == 106 || docType == 107;
}

} // namespace pastel
