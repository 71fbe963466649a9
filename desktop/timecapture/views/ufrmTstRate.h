/*
 * Declares the contract rate test dialog, whose input and result widgets are public, so that they
 * can be filled and read from outside as well as through SetAccount and CheckRate.
 */
#pragma once
#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace desktop {

// "Test Contract Rate": the contract rating for typed values.
class TfrmTstRate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTstRate(QWidget* parent = nullptr);
    void SetAccount(const QString& account);

    QLineEdit* edtAccount = nullptr;
    QLineEdit* edtEmployee = nullptr;
    QLineEdit* edtRateId = nullptr;
    QDateEdit* edtWorkDate = nullptr;
    QSpinBox* edtHours = nullptr;
    QLabel* lblHours = nullptr;
    QLabel* lblRate = nullptr;
    QLabel* lblOverRate = nullptr;

public slots:
    void CheckRate();
};

} // namespace desktop
