#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;

namespace desktop {

class TSpellChecker;

// "Spelling Options": the spell checker's own options, kept in its configuration file.
class TSpellOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TSpellOptionsDialog(TSpellChecker& checker, QWidget* parent = nullptr);

    QCheckBox* chkUpperCase;
    QCheckBox* chkNumbers;
    QCheckBox* chkAddresses;
    QComboBox* cbDictionary;

    void accept() override;

private:
    TSpellChecker& m_checker;
};

} // namespace desktop
