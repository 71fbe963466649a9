/*
 * Shows the hour bands of one work week by placing a TMasterTableWindow over a TOutHoursList
 * inside a dialog. SetWorkWeek chooses the week and fills the title and the rows, so it comes
 * before the dialog is of use; done saves the list when the dialog ends.
 */
#include "desktop/timecapture/views/ufrmOutHours.h"

#include "desktop/timecapture/WorkWeeks.h"
#include "desktop/core/views/ChoiceTexts.h"
#include "desktop/core/views/MasterTableWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TfrmOutHours::TfrmOutHours(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOutHours"));
    setWindowTitle(QStringLiteral("Out of Hours, Hours"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    layout->addWidget(lblTitle);
    m_bands = new TMasterTableWindow(std::make_unique<TOutHoursList>(), QStringLiteral("OutHours"), windowTitle(), this);
    layout->addWidget(m_bands);
    m_bands->setStandardCaptions(QStringLiteral("New"), QStringLiteral("&Delete"), QStringLiteral("&Close"));
    m_bands->button(QStringLiteral("Cancel"))->hide();
    m_bands->button(QStringLiteral("Print List"))->hide();
    // Closing the inner window closes the dialog, so its button also leads through done.
    m_bands->closeWindow = [this] { close(); };
    // One list serves the grid's texts and the editor's choices, so a DAYNO of 1 carries the same
    // name, WeekdayName(1), in both.
    Choices days;
    for (int n = 1; n <= 7; ++n)
        days.append({n, WeekdayName(n)});
    m_bands->setColumns({{.field = "DAYNO", .caption = "Day", .width = 90, .text = ChoiceTexts(days)},
                         {.field = "HRSSTART", .caption = "Hours starting", .width = 90},
                         {.field = "HRSEND", .caption = "Hours Ending", .width = 90}});
    m_bands->setEditors({{.field = "DAYNO", .caption = "Day", .kind = FieldEditor::Choice, .choices = days},
                         {.field = "HRSSTART", .caption = "Hours starting", .kind = FieldEditor::Time},
                         {.field = "HRSEND", .caption = "Hours Ending", .kind = FieldEditor::Time}});
}

// Relies on the constructor having given m_bands a TOutHoursList.
TOutHoursList& TfrmOutHours::list()
{
    return static_cast<TOutHoursList&>(m_bands->table());
}

void TfrmOutHours::SetWorkWeek(qint64 workWeekId)
{
    list().SetWorkWeek(workWeekId);
    // Read after SetWorkWeek, since the title belongs to the week just set.
    lblTitle->setText(list().Title());
    m_bands->showRows();
}

void TfrmOutHours::done(int result)
{
    list().Save();
    QDialog::done(result);
}

} // namespace desktop
