/*
 * Copies the checker's options into the controls once, when the dialog is built, and hands them
 * back as one set when OK is pressed. Nothing reaches the checker in between, so Cancel only has
 * to close the window. The checker is held by reference and must outlive the dialog.
 */
#include "desktop/core/views/SpellOptionsDialog.h"
#include "desktop/core/Spelling.h"

#include "maker/zynTaskDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace desktop {

TSpellOptionsDialog::TSpellOptionsDialog(TSpellChecker& checker, QWidget* parent) : QDialog(parent), m_checker(checker)
{
    setObjectName(QStringLiteral("frmSpellOptions"));
    setWindowTitle(QStringLiteral("Spelling Options"));
    const SpellOptions options = checker.Options();
    chkUpperCase = new QCheckBox(QStringLiteral("Ignore words in UPPERCASE"), this);
    chkUpperCase->setChecked(options.ignoreUpperCase);
    chkNumbers = new QCheckBox(QStringLiteral("Ignore words with numbers"), this);
    chkNumbers->setChecked(options.ignoreWithNumbers);
    chkAddresses = new QCheckBox(QStringLiteral("Ignore internet and file addresses"), this);
    chkAddresses->setChecked(options.ignoreAddresses);
    cbDictionary = new QComboBox(this);
    cbDictionary->addItems(checker.Dictionaries());
    // Qt::MatchFixedString compares without regard to case, so a kept "english" finds an entry
    // "English". With no match findText returns -1 and the current entry stays as it is.
    if (const int i = cbDictionary->findText(options.dictionary, Qt::MatchFixedString); i >= 0)
        cbDictionary->setCurrentIndex(i);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Dictionary:"), cbDictionary);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chkUpperCase);
    layout->addWidget(chkNumbers);
    layout->addWidget(chkAddresses);
    layout->addWidget(buttons);
}

void TSpellOptionsDialog::accept()
{
    try {
        // The three flags are told apart by position alone: swapping two of them would still
        // compile.
        m_checker.SetOptions({chkUpperCase->isChecked(), chkNumbers->isChecked(), chkAddresses->isChecked(),
                              cbDictionary->currentText()});
    } catch (const std::exception& e) {
        // Returning before QDialog::accept keeps the dialog open with the user's choices, ready
        // for another try or Cancel.
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
        return;
    }
    QDialog::accept();
}

} // namespace desktop
