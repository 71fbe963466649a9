/*
 * Lets a user type an account, employee, rate, date and hours and see what the contract rating
 * answers. The constructor builds the form, CheckRate passes the typed values to CheckContractRate
 * and writes the answer into three labels, and Amount formats each figure. An opener can fill in
 * the account beforehand through SetAccount.
 */
#include "desktop/timecapture/views/ufrmTstRate.h"

#include "desktop/timecapture/ContractRateTest.h"
#include "desktop/core/MasterData.h"
#include "maker/ZYNForms.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <exception>

namespace desktop {

namespace {
QString Amount(double v)
{
    const QString text = QLocale().toString(std::abs(v), 'f', 2);
    return v < 0 ? QStringLiteral("(%1)").arg(text) : text;
}
} // namespace

TfrmTstRate::TfrmTstRate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTstRate"));
    setWindowTitle(QStringLiteral("Test Contract Rate"));
    auto* form = new QFormLayout(this);
    edtAccount = new QLineEdit;
    edtEmployee = new QLineEdit;
    edtRateId = new QLineEdit;
    edtWorkDate = new QDateEdit(QDate::currentDate());
    edtWorkDate->setCalendarPopup(true);
    edtHours = new QSpinBox;
    edtHours->setRange(0, 9999);
    for (QLineEdit* e : {edtAccount, edtEmployee, edtRateId})
        connect(e, &QLineEdit::returnPressed, this, [this] { maker::PostNextControl(this); });
    form->addRow(QStringLiteral("Account nr: "), edtAccount);
    form->addRow(QStringLiteral("Employee ID: "), edtEmployee);
    form->addRow(QStringLiteral("Rate ID: "), edtRateId);
    form->addRow(QStringLiteral("Work Date: "), edtWorkDate);
    form->addRow(QStringLiteral("Hours: "), edtHours);
    auto* check = new QPushButton(QStringLiteral("Check Rate..."));
    // Return in a line edit moves to the next control; as an auto-default button this one would be
    // pressed by it as well.
    check->setAutoDefault(false);
    connect(check, &QPushButton::clicked, this, &TfrmTstRate::CheckRate);
    form->addRow(check);
    lblHours = new QLabel;
    lblRate = new QLabel;
    lblOverRate = new QLabel;
    for (QLabel* l : {lblHours, lblRate, lblOverRate})
        l->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Hours to charge:"), lblHours);
    form->addRow(QStringLiteral("Rate to charge: "), lblRate);
    form->addRow(QString(), lblOverRate);
}

void TfrmTstRate::SetAccount(const QString& account) { edtAccount->setText(account); }

// The values are passed by position, and the first three are all text, so swapping two of them
// would still compile.
void TfrmTstRate::CheckRate()
{
    const ContractAnswer a = CheckContractRate(
        {edtAccount->text(), edtEmployee->text(), edtRateId->text(), edtWorkDate->date(), edtHours->value()});
    lblHours->setText(Amount(a.fittingHours));
    lblRate->setText(Amount(a.defaultRate));
    lblOverRate->setText(Amount(a.overHoursRate));
}

} // namespace desktop
