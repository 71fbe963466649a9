#pragma once
#include "desktop/core/views/MasterTableWindow.h"

#include <optional>

class QComboBox;

namespace desktop {

class TCalendarList;

// "Public Holidays": the holidays of one year, and the default holidays of a new year.
class TfrmCalendar : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmCalendar(QWidget* parent = nullptr);

    QComboBox* cbxYear = nullptr; // "Maintain holidays for year: "
    // The year prompt of "Create new Calendar..."; empty when cancelled.
    std::function<std::optional<QString>()> askYear;

    void LoadYearList();
    void btnLoadClick();
    void btnCreateClick();

private:
    TCalendarList& list();
};

} // namespace desktop
