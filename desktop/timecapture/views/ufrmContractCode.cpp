/*
 * Shows the activity codes of one contract in a grid with an editor below it, and passes Append,
 * Cancel, Save and Delete to the CustomerContracts it was given. The grid and the editor work on
 * the same ContractCodes dataset, so a row focused in the grid is the row being edited. The dialog
 * keeps only a reference, so the contracts object must outlive it.
 */
#include "desktop/timecapture/views/ufrmContractCode.h"

#include "desktop/timecapture/CustomerContracts.h"
#include "desktop/core/views/FieldEditors.h"
#include "platform/ui/DataGrid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TfrmContractCode::TfrmContractCode(CustomerContracts& contracts, QWidget* parent) : QDialog(parent), m_contracts(contracts)
{
    setObjectName(QStringLiteral("frmContractCode"));
    setWindowTitle(QStringLiteral("Linked Activity codes to contract rate"));
    resize(520, 420);
    auto* v = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Capture the activity codes, linked to this contract. If no codes are assigned "
                                           "then all activity rates will be implied"));
    text->setWordWrap(true);
    v->addWidget(text);
    grid = new platform::ui::DataGrid(this);
    grid->setObjectName(QStringLiteral("cxGridCodes"));
    grid->showDataset(contracts.ContractCodes, {{.field = "ACTIVITYCODE", .caption = "Activity Code", .width = 110},
                                                {.field = "ACTDESCRIPTION", .caption = "Description", .width = 300}});
    v->addWidget(grid, 1);
    auto* form = new QFormLayout;
    v->addLayout(form);
    editors = new FieldEditors(contracts.ContractCodes, form, this);
    editors->pick("ACTIVITYCODE", QStringLiteral("Activity Code"), [&contracts] { return contracts.ActivityCodes(); });
    connect(grid, &platform::ui::DataGrid::focusedRowChanged, editors, &FieldEditors::Load);
    auto* buttons = new QHBoxLayout;
    v->addLayout(buttons);
    // Each button runs its action and then refreshes, because the actions change the dataset
    // without going through the grid. With auto-default off, Enter in an editor does not press a
    // button.
    auto add = [this, buttons](const QString& caption, std::function<void()> action) {
        auto* b = new QPushButton(caption);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action] {
            action();
            refresh();
        });
        buttons->addWidget(b);
    };
    add(QStringLiteral("&Append"), [this] { m_contracts.AppendCode(); });
    add(QStringLiteral("Cancel"), [this] { m_contracts.ContractCodes.Cancel(); });
    add(QStringLiteral("&Save"), [this] { m_contracts.SaveCode(); });
    add(QStringLiteral("&Delete"), [this] { m_contracts.DeleteCode(); });
    // The first fill comes last, when both the grid and the editors that refresh uses exist.
    refresh();
}

void TfrmContractCode::refresh()
{
    grid->reload();
    editors->Load();
}

} // namespace desktop
