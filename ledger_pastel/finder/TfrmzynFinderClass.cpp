/*
 * Shows the list from BuildFinderList in a searchable grid and keeps the picked value in m_result.
 * The first show event runs Load, which restores the settings, fills the source model and applies
 * the saved layout; the grid looks at that model through SearchFilter. A double click maps the
 * grid row back to the list and accepts, and a newly created customer can stand in for a pick.
 * Closing goes through done, which saves layout, search text and placement before the dialog ends.
 */
#include "ledger_pastel/finder/TfrmzynFinderClass.h"
#include "ledger_pastel/finder/TfrmNewCustomer.h"

#include "ledger_pastel/core/PastelCommon.h"
#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace pastel {

namespace {

// Keeps the rows in which some column holds the search text (RowMatches).
class SearchFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The text must be stored before invalidateFilter, which makes the proxy test the rows again
    // with m_search.
    void setSearch(const QString& text)
    {
        m_search = text;
        invalidateFilter();
    }

protected:
    // Reads the cells from the source model, so columns hidden in the grid are searched too. A row
    // can thus stay for a value the user does not see.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& parent) const override
    {
        QStringList row;
        for (int c = 0; c < sourceModel()->columnCount(parent); ++c)
            row << sourceModel()->index(sourceRow, c, parent).data().toString();
        return RowMatches(row, m_search);
    }

private:
    QString m_search;
};

// Holds the wait cursor for the life of the object. Qt stacks override cursors, so each one set
// needs its restore; the destructor gives it on an early return or an exception as well.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfrmzynFinderClass::TfrmzynFinderClass(const FinderOptions& options, QWidget* parent)
    : QDialog(parent), m_options(options), m_search(new QLineEdit(this)), m_grid(new QTableView(this)),
      m_model(new QStandardItemModel(this)), m_filter(new SearchFilter(this))
{
    setObjectName(QStringLiteral("TfrmzynFinderClass"));
    setWindowTitle(QStringLiteral("Zyn Pastel Finder "));
    m_search->setObjectName(QStringLiteral("edtFind"));
    m_grid->setObjectName(QStringLiteral("grdFinder"));
    // The grid gets the filter, not the model, so its indexes count filtered rows and need
    // mapToSource before they are used on m_list.
    m_filter->setSourceModel(m_model);
    m_grid->setModel(m_filter);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->verticalHeader()->hide();

    auto* find = new QPushButton(QStringLiteral("Find Records"), this);
    auto* clear = new QPushButton(QStringLiteral("Clear Filter"), this);
    auto* reset = new QPushButton(QStringLiteral("Reset Column Order"), this);
    m_create = new QPushButton(QStringLiteral("Create new account"), this);
    m_create->setObjectName(QStringLiteral("btnCreate"));
    m_create->hide();
    // With auto-default off, Enter in the search box ends the editing and filters, without
    // pressing one of these buttons too.
    for (QPushButton* b : {find, clear, reset, m_create})
        b->setAutoDefault(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Search:"), this));
    bar->addWidget(m_search, 1);
    bar->addWidget(find);
    bar->addWidget(clear);
    bar->addWidget(reset);
    bar->addWidget(m_create);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    resize(900, 480);

    connect(find, &QPushButton::clicked, this, &TfrmzynFinderClass::FindRecords);
    connect(clear, &QPushButton::clicked, this, &TfrmzynFinderClass::ClearFilter);
    connect(reset, &QPushButton::clicked, this, &TfrmzynFinderClass::ResetColumnOrder);
    connect(m_create, &QPushButton::clicked, this, &TfrmzynFinderClass::CreateAccount);
    // Fires on Enter and also when the box loses the focus, so leaving the box can apply the
    // filter as well.
    connect(m_search, &QLineEdit::editingFinished, this, &TfrmzynFinderClass::FindRecords);
    connect(m_grid, &QTableView::doubleClicked, this, &TfrmzynFinderClass::Pick);
}

TfrmzynFinderClass::~TfrmzynFinderClass() = default;

void TfrmzynFinderClass::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown again after being hidden; the flag keeps a second show from appending
    // the rows twice.
    if (!m_loaded) {
        m_loaded = true;
        m_create->setVisible(m_options.ShowCreate);
        Load();
    }
}

void TfrmzynFinderClass::CreateAccount()
{
    TfrmNewCustomer dialog(this);
    dialog.exec();
    // An empty result means nothing was created, and the finder stays open; otherwise the new code
    // is answered as if it had been picked.
    if (dialog.Result().isEmpty())
        return;
    m_result = dialog.Result();
    accept();
}

void TfrmzynFinderClass::Load()
{
    const BusyCursor busy;
    if (!m_options.StoragePath.isEmpty()) {
        const platform::ini::IniFile settings(m_options.StoragePath);
        const QString section = FinderSection(m_options.FindType);
        // Setting the text does not filter yet; that happens near the end of Load, when the rows
        // are there. Selecting it lets the user type over the old search.
        m_search->setText(settings.ReadString(section, QStringLiteral("edtFind_Text"), QString()));
        m_search->selectAll();
        // The present position and size serve as defaults, so a value absent from the settings
        // leaves that side as it is.
        const QRect placement(settings.ReadInteger(section, QStringLiteral("Left"), x()),
                              settings.ReadInteger(section, QStringLiteral("Top"), y()),
                              settings.ReadInteger(section, QStringLiteral("Width"), width()),
                              settings.ReadInteger(section, QStringLiteral("Height"), height()));
        setGeometry(placement);
    }
    try {
        m_list = BuildFinderList(m_options);
    } catch (const std::exception& e) {
        WriteLogLine(QStringLiteral("Finder list %1 not read: %2").arg(m_options.FindType).arg(QString::fromLocal8Bit(e.what())),
                     QStringLiteral("zyntbaccounts.log"));
        m_list = FinderList{};
        m_list.closeAtOnce = true; // a list that cannot be read picks nothing
    }
    if (m_list.closeAtOnce) {
        // The zero timer runs done from the event loop, after the show event has finished, instead
        // of closing the window while it is still being shown. With this as context, the call is
        // dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
        return;
    }
    QStringList captions;
    for (const FinderColumn& c : m_list.columns)
        captions << c.caption;
    m_model->setHorizontalHeaderLabels(captions);
    // Rows go in the same order as in m_list, so a source row number is also an index into
    // m_list.rows; Pick relies on that. The model takes ownership of the items.
    for (const QStringList& row : m_list.rows) {
        QList<QStandardItem*> items;
        for (const QString& value : row)
            items << new QStandardItem(value);
        m_model->appendRow(items);
    }
    for (int c = 0; c < m_list.columns.size(); ++c)
        m_grid->setColumnHidden(c, !m_list.columns[c].visible);
    m_grid->resizeColumnsToContents();
    // Taken after hiding and sizing but before the saved layout is applied, so ResetColumnOrder
    // can return to the built state.
    m_defaultLayout = m_grid->horizontalHeader()->saveState();
    QFile saved(LayoutPath());
    if (!LayoutPath().isEmpty() && saved.open(QIODevice::ReadOnly))
        m_grid->horizontalHeader()->restoreState(saved.readAll());
    if (!m_search->text().isEmpty())
        FindRecords();
    // Runs after the filter, so the selected row is the first one that matches the restored
    // search.
    if (m_filter->rowCount() > 0)
        m_grid->selectRow(0);
}

// The cast holds because the constructor puts a SearchFilter into m_filter.
void TfrmzynFinderClass::FindRecords() { static_cast<SearchFilter*>(m_filter)->setSearch(m_search->text()); }

// Only the filter is emptied. The text stays in the box, where FindRecords can apply it again and
// SaveSettings stores it.
void TfrmzynFinderClass::ClearFilter() { static_cast<SearchFilter*>(m_filter)->setSearch(QString()); }

void TfrmzynFinderClass::ResetColumnOrder()
{
    // The default state is empty until Load has filled the grid. The file removed below is written
    // anew when the window closes, with the layout the grid has by then.
    if (!m_defaultLayout.isEmpty())
        m_grid->horizontalHeader()->restoreState(m_defaultLayout);
    if (!LayoutPath().isEmpty())
        QFile::remove(LayoutPath());
}

void TfrmzynFinderClass::Pick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // If the search leaves only list row 5, the grid shows it as row 0; mapToSource turns 0 back
    // into 5.
    m_result = PickedValue(m_list, m_filter->mapToSource(index).row());
    accept();
}

// Empty when the list names no layout file or the folder cannot be made; callers take that as
// having no stored layout. Asking for the path may create the folder.
QString TfrmzynFinderClass::LayoutPath() const
{
    if (m_list.layoutFile.isEmpty())
        return {};
    const QString folder = FinderFolder();
    return folder.isEmpty() ? QString() : folder + m_list.layoutFile;
}

void TfrmzynFinderClass::SaveSettings()
{
    // A list closed by Missing can still name its layout file while the grid was never filled.
    // Without the closeAtOnce test its bare header would replace the user's saved layout.
    if (!m_list.closeAtOnce && !LayoutPath().isEmpty()) {
        QFile layout(LayoutPath());
        if (layout.open(QIODevice::WriteOnly))
            layout.write(m_grid->horizontalHeader()->saveState());
    }
    if (m_options.StoragePath.isEmpty())
        return;
    try {
        platform::ini::IniFile settings(m_options.StoragePath);
        const QString section = FinderSection(m_options.FindType);
        settings.WriteString(section, QStringLiteral("edtFind_Text"), m_search->text());
        settings.WriteInteger(section, QStringLiteral("Left"), x());
        settings.WriteInteger(section, QStringLiteral("Top"), y());
        settings.WriteInteger(section, QStringLiteral("Width"), width());
        settings.WriteInteger(section, QStringLiteral("Height"), height());
        settings.UpdateFile();
    } catch (const platform::ini::IniError& e) {
        // The window's settings are a convenience: a file that cannot be written is only logged.
        WriteLogLine(QStringLiteral("Finder settings not saved: ") + QString::fromLocal8Bit(e.what()),
                     QStringLiteral("zyntbaccounts.log"));
    }
}

// Accepting and rejecting both pass through here, so one place saves for either. The m_loaded test
// keeps a window that was never shown from overwriting stored settings with its initial values.
void TfrmzynFinderClass::done(int result)
{
    if (m_loaded)
        SaveSettings();
    QDialog::done(result);
}

} // namespace pastel
