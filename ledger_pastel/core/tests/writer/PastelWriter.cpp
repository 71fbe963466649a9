// Another workstation on a Pastel company, in its own process, driven by the tests one line at
// a time on standard input. Each command answers one line on standard output:
//   lock-user <folder> <user id>               holds the user record locked        -> "locked"
//   lock-header <folder> <number> <type>       holds the document header locked    -> "locked"
//   lock-contact <folder> <account>            holds the account's main contact locked -> "locked"
//   half-document <folder> <user id> <number>  takes the user's next number and writes the header
//                                              and one line of document <number>, inside a
//                                              transaction that it leaves open     -> "written"
//   header <folder> <account> <user> <type> <number> <yyyy-mm-dd>
//                                              creates the header as the ledger link does (its own
//                                              transaction, committed)             -> "written"
//   line <folder> <account> <user> <type> <number> <yyyy-mm-dd> <line text>
//                                              adds one line as the ledger link does -> "written"
//   number <folder> <number> <type>            numbers the document's lines    -> "written"
//   total <folder> <number> <type>             totals the document             -> "written"
//   tax-rate <folder> <tax code> <hundredths>  sets the rate of the tax code in the tax rates file
//                                              (its own write, committed)          -> "written"
//   rebuild <folder> <file name>               makes the data file anew with its keys and records, as
//                                              Pastel's rebuild and restore do (refused while any
//                                              program has the file open)          -> "rebuilt"
//   owner <folder> <file name> <owner name>    secures the data file with an owner name that every
//                                              access needs                        -> "secured"
//   release                                    ends what the last command holds    -> "released"
// An error answers "error <text>".
#include "ledger_pastel/core/DocumentHeaderRecord.h"
#include "ledger_pastel/core/DocumentLineRecord.h"
#include "ledger_pastel/core/DocumentNumbers.h"
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/PastelDocuments.h"
#include "ledger_pastel/core/SharedReaders.h"

#include "components/btrieve/BtrvCall.h"
#include "platform/btrieve/Statuses.h"

#include <QCoreApplication>
#include <QStringList>

#include <QFile>

#include <array>
#include <iostream>
#include <vector>
#include <stdexcept>
#include <string>

using namespace pastel;

namespace {

constexpr int16_t SingleWaitLock = 100;

int16_t Open(const QString& folder)
{
    const DetectedVersion found = GetPastelDataVersion(folder);
    Pastel().PastelDataVersion = found.version;
    return int16_t(found.version);
}

void LockUser(const QString& folder, uint8_t id)
{
    if (!OpenAccUser(folder, Open(folder)))
        throw std::runtime_error("accuser.dat does not open");
    PastelTable& users = *TableOf(PastelFile::AccUser);
    users.SetKey(1);
    users.ClearKeyBuffer();
    users.PutKeyInfo(QByteArray(1, char(id)), 0, 0);
    users.SetLockMethod(SingleWaitLock);
    if (users.GetEqual() != 0)
        throw std::runtime_error("user not locked: status " + std::to_string(users.GetLastStatus()));
}

void LockHeader(const QString& folder, const QString& number, int type)
{
    if (!OpenAccHist(folder, Open(folder)))
        throw std::runtime_error("the document files do not open");
    PastelTable& headers = *TableOf(PastelFile::AccHistH);
    PutDocumentKey(headers, 4, number, type);
    headers.SetLockMethod(SingleWaitLock);
    if (headers.GetEqual() != 0)
        throw std::runtime_error("header not locked: status " + std::to_string(headers.GetLastStatus()));
}

void LockContact(const QString& folder, const QString& account)
{
    if (!OpenAccDeliv(folder, Open(folder)))
        throw std::runtime_error("accdeliv.dat does not open");
    PastelTable& contacts = *TableOf(PastelFile::AccDeliv);
    contacts.SetKey(0);
    contacts.ClearKeyBuffer();
    contacts.PutKeyInfo(account.toLatin1().leftJustified(6, ' ') + "   ", 0, 8);
    contacts.SetLockMethod(SingleWaitLock);
    if (contacts.GetEqual() != 0)
        throw std::runtime_error("contact not locked: status " + std::to_string(contacts.GetLastStatus()));
}

void HalfDocument(const QString& folder, uint8_t user, const QString& number)
{
    const int16_t version = Open(folder);
    if (!OpenAccHist(folder, version) || !OpenAccUser(folder, version) || !OpenAccPrmSt(folder, version) ||
        !OpenAccMasd(folder, version) || !OpenAccPrmGl(folder, version) || !OpenAccPrmTx(folder, version))
        throw std::runtime_error("the document files do not open");
    if (TableOf(PastelFile::AccHistH)->BeginTran() != 0)
        throw std::runtime_error("no transaction");
    Pastel().PastelUserID = user;
    Pastel().SharedNumbering = ReadSharedNumbering();
    if (ReadUserDocumentNumber(2, true).isEmpty())
        throw std::runtime_error("no number");
    TDocumentHeader h;
    h.DocNo = number;
    h.DocType = 103;
    h.Account = QStringLiteral("HOME01");
    h.DocDate = QDate(2021, 6, 15);
    if (!BuildDocumentHeader(h))
        throw std::runtime_error("header not written");
    TDocumentLine l;
    l.LineDocNo = number;
    l.LineDocType = 103;
    l.Code = QStringLiteral("1000000");
    l.LineType = 6;
    l.Quantity = 1;
    l.UnitPrice = 100;
    l.TaxCode = 1;
    if (!BuildDocumentLine(h, l))
        throw std::runtime_error("line not written");
}

void Header(const QStringList& words)
{
    HeaderRequest request;
    request.account = words.at(2);
    request.userId = int16_t(words.at(3).toInt());
    request.documentType = int16_t(words.at(4).toInt());
    request.useBillNo = true;
    request.billNo = words.at(5);
    request.date = QDate::fromString(words.at(6), Qt::ISODate);
    request.customerRef = QStringLiteral("FEE INVOICE");
    request.salesCode = QStringLiteral("ADMIN");
    const DocumentOutcome outcome = CreateDocumentHeader(words.at(1), request);
    if (!outcome.done)
        throw std::runtime_error(outcome.error.toStdString());
}

void Line(const QStringList& words)
{
    LineRequest request;
    request.account = words.at(2);
    request.userId = int16_t(words.at(3).toInt());
    request.documentType = int16_t(words.at(4).toInt());
    request.documentNo = words.at(5);
    request.date = QDate::fromString(words.at(6), Qt::ISODate);
    request.lineText = words.mid(7).join(QLatin1Char(' '));
    const DocumentOutcome outcome = CreateDocumentLine(words.at(1), request);
    if (!outcome.done)
        throw std::runtime_error(outcome.error.toStdString());
}

void TaxRate(const QString& folder, int code, int hundredths)
{
    if (!OpenAccPrmTx(folder, Open(folder)))
        throw std::runtime_error("accprmtx.dat does not open");
    PastelTable& rates = *TableOf(PastelFile::AccPrmTx);
    if (rates.GetFirst() != 0)
        throw std::runtime_error("no tax rates record");
    rates.record().setInt16("TaxRate", int16_t(hundredths), code);
    const int16_t status = rates.Update();
    ClosePastelFile(PastelFile::AccPrmTx);
    if (status != 0)
        throw std::runtime_error("tax rate not written: status " + std::to_string(status));
}

// One Btrieve call on a position block of the caller's.
int16_t Call(uint16_t operation, std::array<char, 128>& position, QByteArray& data, QByteArray key, int8_t keyNumber = 0)
{
    uint16_t length = uint16_t(data.size());
    key.resize(255, '\0');
    const int16_t status = components::BtrvCall(operation, position.data(), data.data(), keyNumber, key.data(), length);
    data.truncate(length);
    return status;
}

void Rebuild(const QString& folder, const QString& name)
{
    namespace op = platform::btrieve::op;
    const QByteArray path = QFile::encodeName(folder + name);
    std::array<char, 128> position{};
    QByteArray spec(4096, '\0');
    if (Call(op::Open, position, spec, path) != 0)
        throw std::runtime_error("the file does not open");
    spec = QByteArray(4096, '\0');
    if (Call(op::Stat, position, spec, {}, -1) != 0)
        throw std::runtime_error("no file description");
    std::vector<QByteArray> records;
    QByteArray record(4096, '\0');
    for (int16_t status = Call(op::StepFirst, position, record, {}); status == 0;
         status = Call(op::StepNext, position, record, {})) {
        records.push_back(record);
        record = QByteArray(4096, '\0');
    }
    QByteArray none;
    Call(op::Close, position, none, {});
    if (const int16_t status = Call(op::Create, position, spec, path))
        throw std::runtime_error("not made anew: status " + std::to_string(status));
    QByteArray owner(8, '\0');
    if (Call(op::Open, position, owner, path) != 0)
        throw std::runtime_error("the new file does not open");
    for (QByteArray& r : records) {
        if (const int16_t status = Call(op::Insert, position, r, {}, -1))
            throw std::runtime_error("a record not written back: status " + std::to_string(status));
    }
    Call(op::Close, position, none, {});
}

void Secure(const QString& folder, const QString& name, const QByteArray& owner)
{
    namespace op = platform::btrieve::op;
    std::array<char, 128> position{};
    QByteArray none(8, '\0');
    if (Call(op::Open, position, none, QFile::encodeName(folder + name)) != 0)
        throw std::runtime_error("the file does not open");
    QByteArray data = owner + '\0';
    const int16_t status = Call(op::SetOwner, position, data, owner, 0);
    Call(op::Close, position, none, {});
    if (status != 0)
        throw std::runtime_error("no owner set: status " + std::to_string(status));
}

void Release()
{
    for (const PastelFile f : AllPastelFiles()) {
        if (PastelTable* t = TableOf(f); t && t->InTransaction())
            t->AbortTran();
        ClosePastelFile(f);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        try {
            const QString command = words.value(0);
            if (command == QLatin1String("lock-user")) {
                LockUser(words.at(1), uint8_t(words.at(2).toInt()));
                std::cout << "locked" << std::endl;
            } else if (command == QLatin1String("lock-header")) {
                LockHeader(words.at(1), words.at(2), words.at(3).toInt());
                std::cout << "locked" << std::endl;
            } else if (command == QLatin1String("lock-contact")) {
                LockContact(words.at(1), words.at(2));
                std::cout << "locked" << std::endl;
            } else if (command == QLatin1String("half-document")) {
                HalfDocument(words.at(1), uint8_t(words.at(2).toInt()), words.at(3));
                std::cout << "written" << std::endl;
            } else if (command == QLatin1String("header")) {
                Header(words);
                std::cout << "written" << std::endl;
            } else if (command == QLatin1String("line")) {
                Line(words);
                std::cout << "written" << std::endl;
            } else if (command == QLatin1String("number") || command == QLatin1String("total")) {
                const bool numbering = command == QLatin1String("number");
                const auto done = numbering ? NumberDocumentLines : TotalDocument;
                if (!done(words.at(1), words.at(2), int16_t(words.at(3).toInt())))
                    throw std::runtime_error(numbering ? "lines not numbered" : "document not totalled");
                std::cout << "written" << std::endl;
            } else if (command == QLatin1String("tax-rate")) {
                TaxRate(words.at(1), words.at(2).toInt(), words.at(3).toInt());
                std::cout << "written" << std::endl;
            } else if (command == QLatin1String("rebuild")) {
                Rebuild(words.at(1), words.at(2));
                std::cout << "rebuilt" << std::endl;
            } else if (command == QLatin1String("owner")) {
                Secure(words.at(1), words.at(2), words.at(3).toLatin1());
                std::cout << "secured" << std::endl;
            } else if (command == QLatin1String("release")) {
                Release();
                std::cout << "released" << std::endl;
            } else {
                std::cout << "error unknown command" << std::endl;
            }
        } catch (const std::exception& e) {
            std::cout << "error " << e.what() << std::endl;
        }
    }
    Release();
    return 0;
}
