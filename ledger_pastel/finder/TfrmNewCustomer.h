#pragma once
// The "Customer Creation" dialog of the record finder: the basic details of a new Pastel
// customer, an account code proposed from the name, and the creation (NewCustomerForm).
#include "ledger_pastel/core/NewCustomerForm.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pastel {

class TfrmNewCustomer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNewCustomer(QWidget* parent = nullptr);

    // The account code created; empty after cancel or a failure.
    QString Result() const { return m_result; }

    QLineEdit* edtName;
    QLineEdit* edtAccountNo;
    std::array<QLabel*, 5> lblAddress;
    std::array<QLineEdit*, 5> edtAddress;
    QLineEdit* edtContact;
    QLineEdit* edtPhone;
    QLineEdit* edtCell;
    QLineEdit* edtFaxNo;
    QLineEdit* edtEmail;
    QLineEdit* edtVatNo;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateClicked();
    NewCustomerEntry Entry() const;

    NewCustomerForm m_form;
    QString m_result;
};

} // namespace pastel
