#pragma once
#include "desktop/reports/ParamDate.h"

#include <QDialog>
#include <vector>

class QTableWidget;

namespace desktop {

// "Parameter date options": one row per date parameter of a dataset; the user chooses, for each,
// to keep the date as entered or to have a date macro put in its place when the report runs.
class TfrmParamDate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmParamDate(QWidget* parent = nullptr);

    // Fills the rows from a statement's parameters; SourceSQL is the text OK rewrites.
    void LoadParams(const std::vector<StatementParam>& params, const QString& sourceSQL);

    QString SourceSQL;
    // The rewritten text; empty until OK.
    QString ResultSQL;

    QTableWidget* grdParams;

    // Asks for the date parameters of a statement; the rewritten text, or empty when cancelled.
    static QString Ask(QWidget* parent, const std::vector<StatementParam>& params, const QString& sql);

protected:
    void accept() override;

private:
    std::vector<ParamDateRow> m_rows;
};

} // namespace desktop
