#pragma once
// What the two ledger transfer windows (Pastel and Palladium) share: the list of documents with its
// "Transfer Document" ticks, the status line, the buttons "Refresh List", the window's create
// button and "Close", and the keys: Esc closes, Enter moves to the next control (in the list it
// works the ticks).
#include "desktop/billing/TransferDocuments.h"

#include "platform/ui/ChildForm.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace desktop {

class TransferWindow : public platform::ui::DialogForm {
public:
    QTableWidget* cxGridInvoice = nullptr;
    QLabel* lblstatus = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnCreate = nullptr;
    QPushButton* btnClose = nullptr;

    enum Column { colTransfer, colBillNo, colBillDate, colAccount, colName, colDocType, colCount };

protected:
    using DialogForm::DialogForm;

    // Puts the editors above the list and the status line with the buttons below it. Called once
    // the editors are made, so that the focus goes from them to the list and the buttons.
    void layOut(QFormLayout* editors, const QString& createCaption);

    void showDocuments(const QList<TransferDocument>& documents);
    // The ticks of the list into the documents it shows.
    void takeTicks(QList<TransferDocument>& documents) const;
    // During a run the list and the buttons but Close wait, under the wait cursor; afterwards the
    // status line is cleared.
    void setBusy(bool busy);
    // A run's progress text, shown at once.
    void showStatus(const QString& text);

    bool EnterMovesFocus() const override;
};

// An editor whose typed letters become capitals, the cursor staying where it was.
QLineEdit* UpperCaseEdit(const QString& name, QWidget* parent);

} // namespace desktop
