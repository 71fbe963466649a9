/*
 * Shows the known company databases and sets DatabaseName to the one to open. The list file is the
 * master copy: loadList fills the widget from it, while adding or removing an entry changes the
 * widget first and then writes it back with saveList. The connection and create buttons run their
 * own dialogs and load the list again afterwards. The constructor already loads the list and may
 * create a default company, so this happens before the caller can set IniFileName and
 * CacheFileName.
 */
#include "desktop/core/views/ufrmOpenData.h"
#include "desktop/core/CompanyList.h"
#include "desktop/core/CreateDatabase.h"
#include "desktop/core/DefaultCompany.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/views/ufrmCreateDB.h"
#include "desktop/core/views/ufrmFirebird.h"

#include "maker/zynTaskDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TfrmOpenData::TfrmOpenData(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpenData"));
    setWindowTitle(QStringLiteral("Open Data"));
    m_server = new QLabel(this);
    lstDatasets = new QListWidget(this);
    lstDatasets->setObjectName(QStringLiteral("lstDatasets"));
    // Rows stand in sorted order, not in file order, and saveList writes them back in that order.
    lstDatasets->setSortingEnabled(true);

    struct Button {
        const char* caption;
        const char* name;
        void (TfrmOpenData::*handler)();
    };
    // The null handler marks the button that just rejects the dialog. btnOpen is found by
    // comparing handlers, so the btnOpenClick entry must stay in the table: setDefault is called
    // on that button after the loop.
    const Button buttons[] = {
        {"Connection Details...", "btnConnection", &TfrmOpenData::btnConnectionClick},
        {"Create Dataset...", "btnCreate", &TfrmOpenData::btnCreateClick},
        {"Add Company to list...", "btnAdd", &TfrmOpenData::btnAddClick},
        {"Remove company...", "btnRemove", &TfrmOpenData::btnRemoveClick},
        {"Open Company...", "btnOpen", &TfrmOpenData::btnOpenClick},
        {"Close", "btnClose", nullptr},
    };
    auto* column = new QVBoxLayout;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        column->addWidget(button);
        if (b.handler)
            connect(button, &QPushButton::clicked, this, b.handler);
        else
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
        if (b.handler == &TfrmOpenData::btnOpenClick)
            btnOpen = button;
    }
    column->addStretch();
    btnOpen->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_server, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Available Datasets"), this), 1, 0);
    layout->addWidget(lstDatasets, 2, 0);
    layout->addLayout(column, 2, 1);
    // The double click has already made its item current, and btnOpenClick works on the current
    // item.
    connect(lstDatasets, &QListWidget::itemDoubleClicked, this, &TfrmOpenData::btnOpenClick);

    // The order matters: offerDefaultCompany looks at the count that loadList leaves.
    loadList();
    offerDefaultCompany();
}

void TfrmOpenData::loadList()
{
    m_server->setText(FBServerAddress);
    DatabaseName.clear();
    lstDatasets->clear();
    lstDatasets->addItems(LoadCompanyList(CompanyListFileName()));
    // The first row is made current so that Open and Remove have an item to work on right away.
    if (lstDatasets->count() > 0)
        lstDatasets->setCurrentRow(0);
}

void TfrmOpenData::offerDefaultCompany()
{
    if (lstDatasets->count() > 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TCreateDatabase creator;
    QString error;
    // Creation runs under the wait cursor, which is taken off before a message can appear. Error
    // and name are looked at separately. The name is not added to the widget here; loadList reads
    // the list file again.
    const QString name = DefaultCompanyDatabase(creator, &error);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Error: Creating new database\r\r") + error, maker::cbOK,
                               maker::tiInformation, 0);
    if (!name.isEmpty())
        loadList();
}

void TfrmOpenData::saveList()
{
    QStringList companies;
    for (int i = 0; i < lstDatasets->count(); ++i)
        companies << lstDatasets->item(i)->text();
    SaveCompanyList(CompanyListFileName(), companies); // a list that cannot be saved is shown all the same
}

void TfrmOpenData::btnConnectionClick()
{
    TfrmFirebird settings(this);
    settings.IniFileName = IniFileName;
    settings.CacheFileName = CacheFileName;
    // The result is not looked at: after a cancel too, the list is read again and the server label
    // is set from the current FBServerAddress.
    settings.exec();
    loadList();
}

void TfrmOpenData::btnCreateClick()
{
    TfrmCreateDB create(this);
    create.exec();
    loadList();
}

void TfrmOpenData::btnAddClick()
{
    bool ok = false;
    const QString entry = QInputDialog::getText(this, QStringLiteral("Enter Company"),
                                                QStringLiteral("Enter path to data relative to server ") + FBServerAddress +
                                                    QStringLiteral("\ror enter Firebird alias name"),
                                                QLineEdit::Normal, QString(), &ok);
    // Cancel and blank input leave the list and its file alone.
    if (!ok || entry.trimmed().isEmpty())
        return;
    lstDatasets->addItem(entry);
    saveList();
}

void TfrmOpenData::btnRemoveClick()
{
    QListWidgetItem* item = lstDatasets->currentItem();
    if (!item)
        return;
    if (maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("Are you sure that you wish to remove the selected company\r\r"
                                              "Removing the company from the list does not delete the physical database"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0)
        == maker::mrNo)
        return;
    // Deleting a QListWidgetItem also takes it out of its list, so saveList must come after it to
    // write the list without the entry.
    delete item;
    saveList();
}

void TfrmOpenData::btnOpenClick()
{
    QListWidgetItem* item = lstDatasets->currentItem();
    // With no current item the window stays open and DatabaseName stays empty.
    if (!item)
        return;
    DatabaseName = item->text();
    accept();
}

} // namespace desktop
