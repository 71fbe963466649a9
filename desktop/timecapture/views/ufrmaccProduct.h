#pragma once
#include "desktop/timecapture/LedgerCodes.h"
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// The windows of the codes that mirror the ledger's masters: the internal column and the retrieve
// button only with a ledger link; F11 removes every code where the kind allows it.
class TLedgerCodeWindow : public TMasterTableWindow {
    Q_OBJECT
public:
    TLedgerCodeWindow(LedgerCodeKind kind, const QString& objectName, const QString& caption, QWidget* parent);

protected:
    void addRetrieveButton(const QString& caption);
    void keyPressEvent(QKeyEvent* event) override;
    const LedgerCodeKind m_kind;
    const bool m_hasLink;
};

// "Product Codes": the ledger's item codes.
class Tfrmaccproduct : public TLedgerCodeWindow {
    Q_OBJECT
public:
    explicit Tfrmaccproduct(QWidget* parent = nullptr);
};

} // namespace desktop
