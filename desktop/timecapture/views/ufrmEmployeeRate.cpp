/*
 * Lets the rates of one employee be edited in a window that is in one of two states: choosing an
 * employee, or updating the rates of the one loaded. Load Rates leads from the first to the second
 * if the list accepts the employee, and End Update leads back. setChoosing keeps the controls in
 * step with the state, while the base window supplies the grid, the editors and the printing.
 */
#include "desktop/timecapture/views/ufrmEmployeeRate.h"

#include "desktop/timecapture/Employees.h"
#include "desktop/core/views/ChoiceTexts.h"
#include "desktop/timecapture/CodesAndRates.h"
#include "maker/SpecialFolders.h"
#include "platform/ui/DataGrid.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace desktop {

using platform::ui::ColumnKind;

TfrmEmployeeRate::TfrmEmployeeRate(QWidget* parent)
    : TMasterTableWindow(std::make_unique<TEmployeeRateList>(), QStringLiteral("frmEmployeeRate"), QStringLiteral("Employee Rates"), parent)
{
    topRow()->addWidget(new QLabel(QStringLiteral("Select employee: "), this));
    cbxEmployee = new ChoiceBox(this);
    cbxEmployee->beforePopup = [this] { fillEmployees(); };
    cbxEmployee->setObjectName(QStringLiteral("cbxEmployee"));
    cbxEmployee->setMinimumWidth(220);
    topRow()->addWidget(cbxEmployee);
    btnLoad = new QPushButton(QStringLiteral("Load Rates"), this);
    btnEnd = new QPushButton(QStringLiteral("End Update"), this);
    topRow()->addWidget(btnLoad);
    topRow()->addWidget(btnEnd);
    topRow()->addStretch();
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnEnd, &QPushButton::clicked, this, [this] { btnEndClick(); });
    // beforePopup works only when the list opens, so the box needs this first fill. Without it
    // there would be no current employee and Load Rates would do nothing.
    fillEmployees();

    grid()->setObjectName(QStringLiteral("Employee Rates"));
    setColumns({{.field = "RATETITLE", .caption = "Rate Type", .width = 70},
                {.field = "RATETYPEDESCRIPTION", .caption = "Rate", .width = 180},
                {.field = "DEFAULTQTY", .caption = "Default Qty", .width = 70},
                {.field = "RATEUOM", .caption = "U.O.M", .width = 60},
                {.field = "RATEVALUE", .caption = "Rate Value", .width = 80},
                {.field = "OTRATE", .caption = "Overtime Rate", .width = 60, .kind = ColumnKind::Check},
                {.field = "RATETYPEDESCRIPTION", .caption = "Rate Description", .width = 180},
                {.field = "DEFAULTRATE", .caption = "Default Rate for Commission", .width = 60, .kind = ColumnKind::Check}});
    // The choices of RATEID depend on RATETYPE, so a new type is posted at once and is in the row
    // when that list is read.
    setEditors({{.field = "RATETYPE", .caption = "Rate Type", .kind = FieldEditor::Choice,
                 .choices = RateTypeChoices(), .postAtOnce = true},
                {.field = "RATEID", .caption = "Rate", .kind = FieldEditor::Choice,
                 .readChoices =
                     [this] {
                         // Offers the codes of the row's own rate type. A dataset that is not open
                         // has no row to ask, so type 1 stands in and FieldByName is not reached.
                         const auto& d = table().data();
                         const int type = d.Active() ? d.FieldByName("RATETYPE").AsInteger() : 1;
                         return ReadChoices(RateCodeListSQL(type));
                     },
                 .postAtOnce = true},
                {.field = "DEFAULTQTY", .caption = "Default Qty", .kind = FieldEditor::Number},
                {.field = "RATEVALUE", .caption = "Rate Value", .kind = FieldEditor::Number},
                {.field = "OTRATE", .caption = "Overtime Rate", .kind = FieldEditor::Check},
                {.field = "DEFAULTRATE", .caption = "Default Rate for Commission", .kind = FieldEditor::Check, .postAtOnce = true}});
    setPrint({"Employee Rates", "employeerates.fr3", "dbEmployeeRates", true});
    setStandardCaptions(QStringLiteral("&Append"), QStringLiteral("&Delete"), QStringLiteral("&Close"));
    keepGridLayout(maker::SettingsFolder() + QStringLiteral("EmployeeRates.grid"));
    setChoosing(true);
}

// Valid as long as the constructor passes a TEmployeeRateList to the base window.
TEmployeeRateList& TfrmEmployeeRate::list()
{
    return static_cast<TEmployeeRateList&>(table());
}

// Keeps the choice across a refill: the key is noted before clear and looked up among the new
// items. If that employee is no longer in the list, findData gives -1 and the box stays on its
// first item, which Qt selects when items are added to an empty box.
void TfrmEmployeeRate::fillEmployees()
{
    const qint64 chosen = cbxEmployee->currentData().toLongLong();
    cbxEmployee->clear();
    // The query for enabled employees becomes a subquery, so its conditions are not repeated here.
    // FULLNAME "A" with EMPID "B7" gives the item "A (B7)", which carries the ID as its data.
    for (const auto& [key, name] : ReadChoices(QStringLiteral("SELECT ID, FULLNAME || ' (' || EMPID || ')' FROM (%1)").arg(EnabledEmployeesSQL())))
        cbxEmployee->addItem(name, key);
    const int at = cbxEmployee->findData(chosen);
    if (at >= 0)
        cbxEmployee->setCurrentIndex(at);
}

// Load Rates and End Update are never enabled together, so another employee cannot be loaded from
// here before the running update is ended.
void TfrmEmployeeRate::setChoosing(bool choosing)
{
    cbxEmployee->setEnabled(choosing);
    btnLoad->setEnabled(choosing);
    btnEnd->setEnabled(!choosing);
}

void TfrmEmployeeRate::btnLoadClick()
{
    // The index is tested first, so an empty box does not lead to LoadRates with key 0. If
    // LoadRates refuses, the window stays in the choosing state.
    if (cbxEmployee->currentIndex() < 0 || !list().LoadRates(cbxEmployee->currentData().toLongLong()))
        return;
    showRows();
    setChoosing(false);
}

void TfrmEmployeeRate::btnEndClick()
{
    list().EndUpdate();
    showRows();
    setChoosing(true);
}

void TfrmEmployeeRate::BuildCodeList()
{
    refreshEditors();
}

} // namespace desktop
