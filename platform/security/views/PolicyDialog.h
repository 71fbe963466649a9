#pragma once
#include "platform/security/PolicyEditor.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace platform::security {

// The policy of one form: a row per action or button of the form, the column "Hide when refused"
// (else it is disabled), and a column per permission, ticked where that permission allows the
// item. New permissions are added by name. OK stores the policy; Cancel (or Esc) leaves it as it was.
class PolicyDialog : public QDialog {
    Q_OBJECT
public:
    PolicyDialog(SecurityStore& store, const QString& formName, QList<FormItem> items, const QString& caption,
                 QWidget* parent = nullptr);

    static constexpr int kItemColumn = 0;
    static constexpr int kHideColumn = 1;
    static constexpr int kFirstPermissionColumn = 2;

    QTableWidget* grdPolicy = nullptr;
    QLineEdit* edtPermission = nullptr;
    QPushButton* btnAddPermission = nullptr;
    QPushButton* btnOK = nullptr;

    const PolicyEditor& editor() const { return m_editor; }

private:
    void fill();
    void ticked(QTableWidgetItem* cell);
    void addPermission();
    void save();

    PolicyEditor m_editor;
    bool m_filling = false;
};

} // namespace platform::security
