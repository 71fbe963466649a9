/*
 * Finds which user record holds the company's next document numbers, reads the number of a slot
 * and, on request, stores its successor. The process-wide SharedNumbering flag decides between the
 * user's own record and the shared one. The caller gets the number as it stood before the advance.
 */
#include "ledger_pastel/core/DocumentNumbers.h"

#include "ledger_pastel/core/ReaderSupport.h"

#include "maker/ZYNCommon.h"

namespace pastel {

using namespace detail;

namespace {

constexpr int NumberWidth = 8;
constexpr int16_t SingleNoWaitLock = 200;
constexpr uint8_t SharedUser = 255;

// The element of NextNumber (from 1) that holds a slot's number; 0 when the version has none.
int ElementOfSlot(int slot, const PastelTable& users)
{
    if (slot < 0 || slot > 9)
        return 0;
    if (slot == 9)
        return users.dataVersion() <= 2 ? 0 : 7;
    // Element 7 belongs to slot 9, so the slots above 5 skip it: slots 0 to 5 use elements 1 to 6,
    // and 6 to 8 use 8 to 10.
    return (slot <= 5 ? slot : slot + 1) + 1;
}

QString ElementText(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return maker::FromAnsi(zero >= 0 ? bytes.left(zero) : bytes);
}

} // namespace

int NumberSlotOfDocumentType(int docType)
{
    switch (docType) {
    case 2:
    case 102: return 1;
    case 3:
    case 103: return 2;
    case 4:
    case 104: return 3;
    default: return -1;
    }
}

bool ReadSharedNumbering()
{
    PastelTable* parameters = Existing(PastelFile::AccPrmSt);
    const char* field = FieldOf(parameters, {"NubmersPerUser", "NumbersPerUser"});
    if (!field)
        return true;
    parameters->GetFirst();
    return parameters->record().byte(field) != 1;
}

QString ReadUserDocumentNumber(int slot, bool increment)
{
    PastelTable* users = Existing(PastelFile::AccUser);
    if (!users)
        return {};
    const bool shared = Pastel().SharedNumbering;
    users->SetKey(1);
    users->ClearKeyBuffer();
    users->PutKeyInfo(QByteArray(1, char(shared ? SharedUser : Pastel().PastelUserID)), 0, 0);
    // The lock method has to be set before the read below for that read to take the lock.
    if (increment)
        users->SetLockMethod(SingleNoWaitLock);
    // The shared record is the last in user order, read without a lock.
    const int16_t status = shared ? users->GetLast() : users->GetEqual();
    QString number;
    const int element = ElementOfSlot(slot, *users);
    if (status == 0 && element > 0) {
        number = ElementText(users->record().element("NextNumber", element, NumberWidth));
        if (increment) {
            users->record().setElementText("NextNumber", element, NumberWidth, maker::NextCode(TrimPastel(number)));
            // A number whose successor was not stored would be handed out again, so the caller
            // gets an empty one instead.
            if (users->Update() != 0)
                number.clear();
        }
    }
    users->UnLock();
    users->ClearLockMethod();
    return number;
}

} // namespace pastel
