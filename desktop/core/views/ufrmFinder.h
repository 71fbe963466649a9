#pragma once
#include "desktop/core/Finder.h"

#include <QDialog>
#include <memory>

class QStackedWidget;
class QPushButton;

namespace platform::firebird {
class Dataset;
class Transaction;
} // namespace platform::firebird
namespace platform::ui {
class DataGrid;
}

namespace desktop {

// The look-up dialog. The caller creates it, sets TemplateMode and UnblockedOnly when it wants
// project templates, chooses the kind with SetFinderType, shows it modally and reads the chosen
// key from FinderSelection (empty: cancelled).
class TfrmFinder : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFinder(QWidget* parent = nullptr);
    ~TfrmFinder() override;

    bool TemplateMode = false;
    bool UnblockedOnly = false;

    // Shows the rows of the kind (1 to 6); a query error, or a kind outside 1 to 6, is raised.
    void SetFinderType(int kind);

    platform::ui::DataGrid* grid(const QString& viewName) const;
    platform::ui::DataGrid* currentGrid() const;

public slots:
    void UseSelected();
    void ResetGrid();

protected:
    void done(int result) override;

private:
    std::unique_ptr<platform::firebird::Transaction> m_transaction;
    std::unique_ptr<platform::firebird::Dataset> m_dataset;
    QStackedWidget* m_views;
    QPushButton* m_use;
    FinderLookup m_lookup;
};

} // namespace desktop
