#pragma once
// The record finder window: a grid of one kind of Pastel record with a search box; a double-click
// picks the record. It loads its list once, on its first showing, and saves the grid layout of the
// list and its placement and search text when it closes.
#include "ledger_pastel/finder/FinderLists.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace pastel {

class TfrmzynFinderClass : public QDialog {
    Q_OBJECT
public:
    explicit TfrmzynFinderClass(const FinderOptions& options, QWidget* parent = nullptr);
    ~TfrmzynFinderClass() override;

    // The options, to be set before the window is shown.
    FinderOptions& Options() { return m_options; }
    // The value of the record picked; empty when none was.
    QString FinderResult() const { return m_result; }
    const FinderList& list() const { return m_list; }
    QTableView* grid() const { return m_grid; }
    QLineEdit* searchBox() const { return m_search; }

    void FindRecords();
    void ClearFilter();
    void ResetColumnOrder();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void Load();
    void Pick(const QModelIndex& index);
    // Shows the new-customer dialog; a created account is the pick.
    void CreateAccount();
    QString LayoutPath() const;
    void SaveSettings();

    FinderOptions m_options;
    FinderList m_list;
    QString m_result;
    bool m_loaded = false;
    QByteArray m_defaultLayout;
    QLineEdit* m_search;
    QPushButton* m_create;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_filter;
};

} // namespace pastel
