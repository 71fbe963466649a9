#pragma once
#include <QDialog>

class QTableWidget;

namespace desktop {

// "System Information": what the system-information component knows of the program and this
// workstation, one fact a row. Its text can be selected and copied.
class SystemInformationDialog : public QDialog {
    Q_OBJECT
public:
    explicit SystemInformationDialog(QWidget* parent = nullptr);

    QTableWidget* grdFacts = nullptr;
};

} // namespace desktop
