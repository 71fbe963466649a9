/*
 * Edits the proposed default rates of one customer through a grid and a form of editors that work
 * on the same dataset, m_items.Items. LoadAccount fills that dataset and refresh brings both views
 * in line with it, as it also does after a new line or an edit that is posted at once. Every way
 * out of the window passes through done, which asks the data for leave to close unless a
 * successful Confirm or Abandon has already settled the matter.
 */
#include "desktop/timecapture/views/ufrmDefaultItem.h"

#include "desktop/core/ufbData.h"
#include "desktop/core/views/ChoiceTexts.h"
#include "desktop/timecapture/CodesAndRates.h"
#include "desktop/core/views/FieldEditors.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

using platform::ui::ColumnKind;

// m_items is set up before the body runs because the grid and the editors are bound to its dataset
// here. No account is chosen yet; LoadAccount does that.
TfrmDefaultItem::TfrmDefaultItem(QWidget* parent) : QDialog(parent), m_items(fbData())
{
    setObjectName(QStringLiteral("frmDefaultItem"));
    setWindowTitle(QStringLiteral("Set up Customer Rate Defaults"));
    resize(820, 520);
    auto* v = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral(
        "This function will allow you to add multiple activities and expenses, for the active customer. These default "
        "items can then be added automatically to a bill. The rate values can either be captured or left as zero to "
        "assign the default rates for the activities and expenses based on the groups rates. It is recommended that "
        "rates are non employee specific and are not linked to overtime rates."));
    text->setWordWrap(true);
    v->addWidget(text);
    grid = new platform::ui::DataGrid(this);
    grid->setObjectName(QStringLiteral("cxGridDefaults"));
    grid->showDataset(m_items.Items, {{.field = "DEFAULTBILL", .caption = "Add as Default Item", .width = 110, .kind = ColumnKind::Check},
                                      {.field = "RATETYPE", .caption = "Rate Type", .width = 70, .text = ChoiceTexts(RateTypeChoices())},
                                      {.field = "RATEDESCRIPTION", .caption = "Rate Code", .width = 200},
                                      {.field = "DEFAULTQTY", .caption = "Default Qty", .width = 80},
                                      {.field = "UOM", .caption = "U.O.M", .width = 60},
                                      {.field = "RATEVALUE", .caption = "Rate Value", .width = 80},
                                      {.field = "HRMIN", .caption = "HR Min.", .width = 60},
                                      {.field = "HRMAX", .caption = "Hr. Max", .width = 60}});
    v->addWidget(grid, 1);
    auto* form = new QFormLayout;
    v->addLayout(form);
    editors = new FieldEditors(m_items.Items, form, this);
    editors->check("DEFAULTBILL", QStringLiteral("Add as Default Item"));
    editors->pick("RATETYPE", QStringLiteral("Rate Type"), [] {
        return PickList{{1, QStringLiteral("Activity")}, {2, QStringLiteral("Expense")}};
    });
    // The codes are handed over as a function and not as a finished list, so they can be read once
    // m_items holds an account's rows.
    editors->pick("RATEID", QStringLiteral("Rate Code"), [this] { return m_items.RateCodeList(); });
    editors->number("DEFAULTQTY", QStringLiteral("Default Qty"));
    editors->number("RATEVALUE", QStringLiteral("Rate Value"));
    editors->number("HRMIN", QStringLiteral("HR Min."));
    editors->number("HRMAX", QStringLiteral("Hr. Max"));
    connect(grid, &platform::ui::DataGrid::focusedRowChanged, editors, &FieldEditors::Load);
    // Only these two fields are posted at once, and the refresh then shows what the post changed
    // in the row. A change to DEFAULTQTY, for example, passes through here without a post.
    connect(editors, &FieldEditors::edited, this, [this](const QString& field) {
        if (field == QLatin1String("RATEID") || field == QLatin1String("DEFAULTBILL")) {
            PostOrReport(m_items.Items);
            refresh();
        }
    });
    auto* buttons = new QHBoxLayout;
    v->addLayout(buttons);
    auto add = [this, buttons](const QString& caption, std::function<void()> action) {
        auto* b = new QPushButton(caption);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an editor
        // could then press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
    };
    add(QStringLiteral("&Add new line"), [this] {
        m_items.AddNewLine();
        refresh();
    });
    add(QStringLiteral("Confirm entries..."), [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool closes = m_items.Confirm();
        QApplication::restoreOverrideCursor();
        if (closes) {
            // Set before accept, because accept runs done at once and done would otherwise ask
            // CanClose about entries that are already confirmed.
            m_ending = true;
            accept();
        }
    });
    add(QStringLiteral("Abandon all entries..."), [this] {
        // A false answer leaves the window open. After a true one m_ending again spares the
        // question in done.
        if (m_items.Abandon()) {
            m_ending = true;
            reject();
        }
    });
}

void TfrmDefaultItem::LoadAccount(const QString& account)
{
    m_items.LoadAccount(account);
    refresh();
}

void TfrmDefaultItem::refresh()
{
    grid->reload();
    editors->Load();
}

// In a QDialog accept, reject, Esc and the title bar's close button all lead here, so one check
// covers them. Returning without QDialog::done keeps the window open.
void TfrmDefaultItem::done(int result)
{
    if (!m_ending && !m_items.CanClose())
        return;
    QDialog::done(result);
}

} // namespace desktop
