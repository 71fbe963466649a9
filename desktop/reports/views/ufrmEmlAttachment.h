#pragma once
#include "desktop/reports/EmailAttachments.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace desktop {

// "Email Attachments": the standard attachments as a tree of parents and children, with the
// focused entry's name, file and "Block" below. Entries are added as parents or as children of the
// current parent and posted at once; a parent with children is not deleted. Closing (also by Esc)
// posts what is being edited; a post the database refuses is shown and the window stays.
class TfrmEmlAttachment : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEmlAttachment(QWidget* parent = nullptr);

    // The file dialog; replaceable for tests. Returns the chosen file, empty when cancelled.
    std::function<QString(QWidget* owner)> chooseFile;

    EmailAttachments& rules() { return m_rules; }
    QTreeWidget* tree() const { return m_tree; }
    QLineEdit* details() const { return m_details; }
    QLineEdit* attachment() const { return m_file; }
    QCheckBox* blocked() const { return m_blocked; }
    QPushButton* button(const QString& caption) const;

public slots:
    void AddParent();
    void AddChild();
    void Save();
    void Cancel();
    void Delete();
    void Refresh();
    void ChooseFile();

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showTree();
    void showEditors();
    void treeMoved();
    void setField(const QString& field, const QVariant& value);
    qint64 currentSubId(); // 0 without a row

    EmailAttachments m_rules;
    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_details = nullptr;
    QLineEdit* m_file = nullptr;
    QCheckBox* m_blocked = nullptr;
    QList<QPushButton*> m_buttons;
    bool m_loading = false;
    bool m_shown = false;
};

} // namespace desktop
