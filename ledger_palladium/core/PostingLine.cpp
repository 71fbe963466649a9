/*
 * Turns one "|"-separated ledger line into typed values. ParseLine walks the layout from PiecesOf,
 * cuts one piece off the line for each entry and hands it to ReadPiece, which picks the reader for
 * the entry's kind. Unreadable numbers end in the layout's default and unreadable dates in the
 * earliest date, so the result has one value per layout entry, in layout order, whatever the line
 * holds. The order of the layout tables is therefore the contract with the posting members.
 */
#include "ledger_palladium/core/PostingLine.h"

#include "maker/RegionalSettings.h"

#include <optional>

namespace palladium {

namespace {

using K = PieceKind;

// Blanks and control characters around the text removed, as the ledger's lines are trimmed.
QString TrimControls(const QString& text)
{
    // The two ends stop at each other, so a text of blanks only gives an empty one. Characters
    // above U+0020 stay, a no-break space among them, which QString::trimmed would remove.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

QString TrimLeading(const QString& text)
{
    qsizetype begin = 0;
    while (begin < text.size() && text[begin].unicode() <= ' ')
        ++begin;
    return text.mid(begin);
}

// Reads a whole 32-bit number or nothing: "  12" gives 12, while "12 ", "1234.5", an empty text
// and a number too large give no value. toInt itself would accept the blank after the digits,
// hence the check of the last character; the empty check before it keeps back() from being called
// on an empty text.
std::optional<int> ReadInteger(const QString& text)
{
    const QString digits = TrimLeading(text);
    bool ok = false;
    // A sign is part of the number; a blank after the digits is not.
    const int value = digits.toInt(&ok, 10);
    if (!ok || digits.isEmpty() || digits.back().isSpace())
        return std::nullopt;
    return value;
}

// The date of a text in the short date format. The lines of a run carry the same few dates over and
// over: the last text read is kept with its date.
QDate DateOfText(const QString& text)
{
    // The format is part of the key, because the same text can be another date once the regional
    // setting changes. An invalid date is kept too, so a repeated unreadable text is not parsed
    // again. Each thread has its own copy and needs no lock.
    thread_local QString lastText, lastFormat;
    thread_local QDate lastDate;
    const QString format = maker::ShortDateFormat();
    if (text != lastText || format != lastFormat) {
        lastDate = maker::TextToDate(text);
        lastText = text;
        lastFormat = format;
    }
    return lastDate;
}

// A blank after the date makes it unreadable here; TrimmedDate pieces lose theirs before the call.
// A readable date becomes midnight of that day, and the earliest date is asked for only when
// reading fails.
QVariant ReadDate(const QString& text, const std::function<QDateTime()>& earliestOnce)
{
    const QString trimmed = TrimLeading(text);
    const QDate date = trimmed.isEmpty() || trimmed.back().unicode() <= ' ' ? QDate() : DateOfText(trimmed);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    return QVariant(earliestOnce());
}

// The kind also fixes the type inside the QVariant: the double default is cut to int for integers
// and flags, so a caller sees the same type whether the piece was read or defaulted. "12 " shows
// the difference between the kinds: Integer takes its default, TrimmedInteger gives 12.
QVariant ReadPiece(const QString& piece, const PieceSpec& spec, const std::function<QDateTime()>& earliestOnce)
{
    switch (spec.kind) {
    case K::Text:
        return TrimControls(piece);
    case K::Integer:
    case K::Flag:
        return ReadInteger(piece).value_or(int(spec.defaultValue));
    case K::TrimmedInteger:
        return ReadInteger(TrimControls(piece)).value_or(int(spec.defaultValue));
    case K::Decimal:
        return maker::TextToFloat(piece).value_or(spec.defaultValue);
    case K::Date:
        return ReadDate(piece, earliestOnce);
    case K::TrimmedDate:
        return ReadDate(TrimControls(piece), earliestOnce);
    }
    return {};
}

} // namespace

const std::vector<PieceSpec>& PiecesOf(LineLayout layout)
{
    // The tables are built once, on the first call, and live until the program ends, so the
    // returned reference stays valid. A second value in an entry is its default: an unreadable
    // line number in invoiceDetail becomes 1, where an entry without one becomes 0.
    static const std::vector<PieceSpec> invoiceHeader{
        {K::Text}, {K::Integer}, {K::Integer}, {K::TrimmedDate}, {K::TrimmedDate}, {K::Text}, {K::Text}, {K::Text},
        {K::Text}, {K::Text},    {K::Decimal}, {K::Decimal},     {K::Decimal},     {K::Text}, {K::Text}};
    static const std::vector<PieceSpec> invoiceDetail{{K::Text},    {K::TrimmedInteger, 1}, {K::Text},
                                                      {K::Text},    {K::Decimal},           {K::Decimal},
                                                      {K::Text},    {K::Text},              {K::Decimal}};
    static const std::vector<PieceSpec> invTracking{{K::Text}, {K::TrimmedDate}, {K::TrimmedDate},
                                                    {K::Text}, {K::Text},        {K::Integer}};
    static const std::vector<PieceSpec> invTrackingDT{
        {K::Text},    {K::Integer, 1}, {K::Text},    {K::Decimal}, {K::Decimal}, {K::Decimal},
        {K::Decimal}, {K::Flag},       {K::Decimal}, {K::Decimal}, {K::Decimal}, {K::Flag},
        {K::Flag},    {K::Flag},       {K::Flag},    {K::Flag},    {K::Text}};
    static const std::vector<PieceSpec> journal{{K::Text},       {K::Date}, {K::Date}, {K::Integer, 2}, {K::Integer, 1},
                                                {K::Text},       {K::Text}, {K::Text}, {K::Integer}};
    static const std::vector<PieceSpec> journalDetail{
        {K::Integer, -1}, {K::Integer, 1}, {K::Integer}, {K::Decimal}, {K::Decimal},    {K::Decimal}, {K::Text},
        {K::Decimal},     {K::Decimal},    {K::Decimal}, {K::Text},    {K::Decimal, 1}, {K::Flag}};
    static const std::vector<PieceSpec> taxHeader{
        {K::Date},    {K::Date},       {K::Text},       {K::Text}, {K::Integer}, {K::Text},
        {K::Text},    {K::Decimal},    {K::Decimal},    {K::Decimal}, {K::Integer, 2}, {K::Integer, 1},
        {K::Text},    {K::Flag},       {K::Decimal},    {K::Decimal}, {K::Decimal},    {K::Decimal, 1}};
    static const std::vector<PieceSpec> taxHeaderDT{
        {K::Integer, -1}, {K::Integer, -1}, {K::Text},    {K::Text},    {K::Integer}, {K::Decimal},
        {K::Flag, 1},     {K::Integer, 1},  {K::Decimal}, {K::Decimal}, {K::Decimal}, {K::Text},
        {K::Flag},        {K::Decimal},     {K::Decimal}, {K::Decimal}};
    static const std::vector<PieceSpec> custTrans{
        {K::Text},    {K::Date},    {K::Date},      {K::Text},    {K::Text}, {K::Text}, {K::Text},
        {K::Integer, 1}, {K::Decimal}, {K::Decimal}, {K::Text},    {K::Flag}, {K::Decimal, 1}, {K::Flag},
        {K::Decimal}, {K::Flag},    {K::Decimal},   {K::Decimal}, {K::Date}, {K::Date}};
    static const std::vector<PieceSpec> custTransDT{{K::Date},    {K::Integer, -1}, {K::Decimal},
                                                    {K::Integer, 1}, {K::Decimal},  {K::Flag},
                                                    {K::Decimal}, {K::Decimal},     {K::Flag}};
    switch (layout) {
    case LineLayout::InvoiceHeader: return invoiceHeader;
    case LineLayout::InvoiceDetail: return invoiceDetail;
    case LineLayout::InvTracking: return invTracking;
    case LineLayout::InvTrackingDT: return invTrackingDT;
    case LineLayout::Journal: return journal;
    case LineLayout::JournalDetail: return journalDetail;
    case LineLayout::TaxHeader: return taxHeader;
    case LineLayout::TaxHeaderDT: return taxHeaderDT;
    case LineLayout::CustTrans: return custTrans;
    case LineLayout::CustTransDT: return custTransDT;
    }
    return invoiceHeader;
}

std::vector<QVariant> ParseLine(const QString& line, LineLayout layout, const std::function<QDateTime()>& earliest)
{
    std::optional<QDateTime> earliestDate;
    // Asks the caller's function on the first unreadable date and hands the kept answer to the
    // later ones, so a line whose dates are all readable costs no call.
    const std::function<QDateTime()> earliestOnce = [&]() -> QDateTime {
        if (!earliestDate)
            earliestDate = earliest();
        return *earliestDate;
    };
    std::vector<QVariant> values;
    QString remaining = line;
    for (const PieceSpec& spec : PiecesOf(layout)) {
        QString piece;
        const qsizetype bar = remaining.indexOf('|');
        if (bar >= 0) {
            piece = remaining.left(bar);
            remaining = remaining.mid(bar + 1);
        } else {
            // The rest is not used up here, so the next entries read it again. With the Journal
            // layout "u|01/03/2024" gives the user, the same date twice, the defaults 2 and 1, the
            // date's text three times and 0. A line ending in "|" leaves an empty rest instead,
            // and the remaining entries read empty pieces.
            piece = remaining.trimmed();
        }
        values.push_back(ReadPiece(piece, spec, earliestOnce));
    }
    return values;
}

} // namespace palladium
