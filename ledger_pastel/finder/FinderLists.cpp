/*
 * Fills a FinderList with the rows of one kind of Pastel record, chosen by FindType.
 * BuildFinderList hands the list to one builder, which as a rule sets captions first, lets Missing
 * test the table objects, and then walks a table, adding one row of texts per kept record. The
 * Read functions take no record argument: they depend on the position the walk or a seek has just
 * left on the shared tables, so reads must follow the positioning they belong to. Cells are
 * matched to columns by place alone, so captions, cell order, visibility indexes and pickColumn
 * have to change together.
 */
#include "ledger_pastel/finder/FinderLists.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/PastelDefineu.h"
#include "ledger_pastel/core/SharedReaders.h"

#include "maker/AnsiText.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"

#include <QDir>
#include <QLocale>

#include <functional>

namespace pastel {

namespace {

// Columns start out visible; a builder hides some afterwards by index, so inserting a caption
// shifts the indexes used there.
QList<FinderColumn> Columns(const QStringList& captions)
{
    QList<FinderColumn> columns;
    for (const QString& caption : captions)
        columns.append({caption, true});
    return columns;
}

QString YesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The C locale keeps the text the same on machines with other regional settings: 1234.5 with 2
// decimals gives "1234.50".
QString Amount(double value, int decimals) { return QLocale::c().toString(value, 'f', decimals); }

// Walks the file on the key from its first record while the reads succeed; the row function may
// stop the walk by answering false.
void Walk(PastelFile file, int key, const std::function<bool()>& row)
{
    // The pointer is used without a test, so a builder has to call Missing for the file before it
    // walks.
    PastelTable* table = TableOf(file);
    table->SetKey(int16_t(key));
    // A row function that answers true without adding a row only skips the record; false ends the
    // whole walk.
    for (int16_t status = table->GetFirst(); status == 0; status = table->GetNext())
        if (!row())
            break;
}

// Walks from the record at or after the key text, as long as the row function answers true.
void WalkFrom(PastelFile file, int key, const QByteArray& keyText, const std::function<bool()>& row)
{
    PastelTable* table = TableOf(file);
    table->SetKey(int16_t(key));
    // Clearing comes before the key text is put in, so nothing of an earlier search stays behind a
    // shorter text.
    table->ClearKeyBuffer();
    table->PutKeyInfo(keyText, 0, int(keyText.size()));
    // The first record found may already lie past the key text, which is why the row functions
    // compare the account before they add anything.
    for (int16_t status = table->GetGE(); status == 0; status = table->GetNext())
        if (!row())
            break;
}

// Stops at the first absent table object and marks the list to close. Captions and layout file set
// before the call stay in the list, so callers must test closeAtOnce and not just look for
// columns.
bool Missing(std::initializer_list<PastelFile> files, FinderList& list)
{
    for (const PastelFile f : files)
        if (!TableOf(f)) {
            list.closeAtOnce = true;
            return true;
        }
    return false;
}

void Customers(const FinderOptions& o, FinderList& list)
{
    list.layoutFile = QStringLiteral("crmFinderAct.lyt");
    list.columns = Columns({"Customer Account", "Customer Name", "Address 1", "Address 2", "Address 3", "Address 4",
                            "Address 5", "Contact", "Telephone nr", "Others", "Customer Category", "User Defined Field "});
    // Index 9 is "Others", the joined mobile, fax and email texts. The column is hidden, but its
    // cell is still in the row, so RowMatches finds a customer by them.
    list.columns[9].visible = false;
    if (Missing({PastelFile::AccMasd, PastelFile::AccDeliv}, list))
        return;
    // The label is read only after Missing has passed; an empty one leaves the caption given above
    // at index 11.
    const QString label = ReadUserDefinedLabel(1);
    if (!label.isEmpty())
        list.columns[11].caption = label;
    Walk(PastelFile::AccMasd, 0, [&] {
        // Answering true here passes over the blocked customer and lets the walk go on.
        if (o.exclBlocked && ReadCustomerBlocked())
            return true;
        const QString account = TrimPastel(ReadCustomerAccount());
        QStringList row{account, TrimPastel(ReadCustomerName())};
        for (int n = 1; n <= 5; ++n)
            row << TrimPastel(ReadCustomerAddressLine(n));
        // The contact cells come from the delivery record, so the seek must run before their
        // readers. When it fails, three empty texts take their place and keep category and user
        // field under their own captions.
        const bool contact = SeekDelivery(account, QString()) == 0;
        row << (contact ? ReadContactName() : QString()) << (contact ? ReadContactPhone() : QString());
        row << (contact ? QStringList{ReadContactCell(), ReadContactFax(), ReadContactEmail()}.join(' ').trimmed() : QString());
        row << QString::number(ReadDebtorCategory()) << ReadCustomerUserField(1);
        list.rows.append(row);
        return true;
    });
}

void Documents(const FinderOptions& o, FinderList& list)
{
    list.layoutFile = QStringLiteral("crmFinderdoc.lyt");
    list.columns = Columns({"Document no:", "Account No.", "Order No.", "Document Date", "Document Value", "Document Type",
                            "Document Deleted", "Document Posted", "Document Type"});
    if (Missing({PastelFile::AccHistH}, list))
        return;
    // Worked out once before the walk, since the filters stay the same for the whole list.
    const QList<int> types = DocumentTypesOf(o.DocumentType, o.DocumentType01);
    const QString account = TrimPastel(FixWidth(o.AccountNo, 6));
    auto row = [&] {
        // Without LoadAll the walk starts at the account on key 1, and the first header of another
        // account ends it. This relies on key 1 keeping the headers of one account together.
        if (!o.LoadAll && ReadHeaderAccount() != account)
            return false;
        const int type = ReadHeaderDocType();
        const double total = ReadHeaderAmount3();
        // Unwanted types and, on request, zero totals are skipped, not treated as the end, because
        // wanted documents of the same account may follow.
        if (!types.contains(type) || (o.ExcZeroDocument && total == 0))
            return true;
        // Types below 100 show as posted: 3 gives "Yes" and 103 gives "No". The last two captions
        // tell this and the bare type number, while the earlier "Document Type" column holds the
        // description.
        list.rows.append({ReadHeaderDocNo(), ReadHeaderAccount(), ReadHeaderReference(),
                          ReadHeaderDate().toString(QStringLiteral("dd/MM/yyyy")),
                          o.SuppressMoney ? QString() : Amount(total, 2), TrimPastel(DocumentTypeDescription(type)),
                          YesNo(ReadHeaderFlag()), YesNo(type < 100), QString::number(type)});
        return true;
    };
    // LoadAll goes through the file on key 0 from its first record; otherwise the walk begins at
    // the account, with the start text cut to six characters.
    if (o.LoadAll)
        Walk(PastelFile::AccHistH, 0, row);
    else
        WalkFrom(PastelFile::AccHistH, 1, maker::ToAnsi(FixWidth(o.AccountNo, 6).left(6)), row);
}

void Stores(FinderList& list)
{
    list.layoutFile = QStringLiteral("crmFinderStore.lyt");
    list.columns = Columns({"Store Code", "Store Name", "Store Blocked"});
    if (Missing({PastelFile::AccStore}, list))
        return;
    Walk(PastelFile::AccStore, 0, [&] {
        list.rows.append({ReadStoreCode(), TrimPastel(ReadStoreDescription()), YesNo(ReadStoreBlocked())});
        return true;
    });
}

void Suppliers(FinderList& list)
{
    list.layoutFile = QStringLiteral("crmFinderSup.lyt");
    list.columns = Columns({"Supplier", "Name", "Contact", "Telephone", "Address 1", "Address 2", "Address 3", "Address 4",
                            "Address 5", "Blocked"});
    if (Missing({PastelFile::AccMasc}, list))
        return;
    Walk(PastelFile::AccMasc, 0, [&] {
        QStringList row{TrimPastel(ReadSupplierAccount()), ReadSupplierName(), ReadSupplierContact(), ReadSupplierPhone()};
        for (int n = 1; n <= 5; ++n)
            row << ReadSupplierAddressLine(n);
        row << YesNo(ReadSupplierBlocked());
        list.rows.append(row);
        return true;
    });
}

void Items(const FinderOptions& o, FinderList& list)
{
    list.layoutFile = QStringLiteral("crmFinderPrd.lyt");
    list.columns = Columns({"Segment", "Item Code", "Bar code", "Details", "Stock at Store", "Stock Level", "Excl Price",
                            "Incl Price", "Product Blocked"});
    // Hiding touches only the view: the cells are filled regardless, so the indexes stay fixed
    // whatever the options say.
    list.columns[0].visible = o.Segment;
    list.columns[4].visible = list.columns[5].visible = o.IncludeStock;
    list.columns[6].visible = o.incExclPrice;
    list.columns[7].visible = o.incInclPrice;
    // A pick answers the item code (1) with Segment set or Ordertype 0, and otherwise the bar code
    // (2). Segment without Ordertype, or Ordertype 1 with Segment, therefore both give the item
    // code.
    list.pickColumn = (o.Segment || o.Ordertype == 0) ? 1 : 2;
    if (Missing({PastelFile::AccPrd}, list))
        return;
    const int decimals = InventoryDecimals(1);
    const int quantityDecimals = InventoryDecimals(0);
    // A nonzero Ordertype wins over ItemDescOrder, which counts only when Ordertype is 0.
    const int key = o.Ordertype != 0 ? 3 : o.ItemDescOrder ? 1 : 0;
    // SegStart counts from 1 and 0 is taken as 1. Start 3 and length 2 cut "C1" out of "ABC123"; a
    // length of 0 or less takes the rest of the code.
    const int start = o.SegStart == 0 ? 1 : o.SegStart;
    const bool versionOne = TableOf(PastelFile::AccPrd)->dataVersion() == 1;
    Walk(PastelFile::AccPrd, key, [&] {
        // The code is needed first, as the key of the stock seek. In version 1 that seek is
        // skipped; in other versions a failed one leaves quantity and prices blank but keeps the
        // item in the list.
        const QString code = TrimPastel(ReadProductCode());
        // Stock and prices lie in the item record in version 1, else in the stock record of the store.
        const bool stock = versionOne || SeekStock(code, o.StockStore) == 0;
        list.rows.append({code.mid(start - 1, o.SegLength > 0 ? o.SegLength : -1), code, ReadProductBarcode(),
                          ReadProductDescription(), o.StockStore,
                          stock ? Amount(ReadQuantityOnHand(), quantityDecimals) : QString(),
                          stock ? Amount(ReadSellingPriceExcl(1), decimals) : QString(),
                          stock ? Amount(ReadSellingPriceIncl(1), decimals) : QString(), YesNo(ReadProductBlocked())});
        return true;
    });
}

void SalesCodes(FinderList& list)
{
    list.layoutFile = QStringLiteral("crmFinderSal.lyt");
    list.columns = Columns({"Code", "Description", "Blocked"});
    if (Missing({PastelFile::AccSale}, list))
        return;
    Walk(PastelFile::AccSale, 0, [&] {
        list.rows.append({ReadSalesCode(), ReadSalesCodeDescription(), YesNo(ReadSalesCodeBlocked())});
        return true;
    });
}

void Accounts(const FinderOptions& o, FinderList& list)
{
    list.layoutFile = QStringLiteral("crmFinderGL.lyt");
    list.columns = Columns({"GL Code", "Description", "Blocked"});
    if (Missing({PastelFile::AccMas}, list))
        return;
    Walk(PastelFile::AccMas, 0, [&] {
        // A FinancialCode of 0 means no filter; with another value, accounts of a different code
        // are passed over and the walk continues.
        if (o.FinancialCode == 0 || ReadGLFinancialCode() == o.FinancialCode)
            list.rows.append({ReadGLCode(), ReadGLTitle(), YesNo(ReadGLBlocked())});
        return true;
    });
}

void Deliveries(const FinderOptions& o, FinderList& list)
{
    // No layout file is named for this list, so the window neither restores nor saves a column
    // layout for it.
    list.columns = Columns({"Address ID", "Contact", "Telephone Nr", "Mobile Nr", "Fax Nr.", "Email Address", "Sales Person",
                            "Delivery Address"});
    if (Missing({PastelFile::AccDeliv}, list))
        return;
    const QString account = TrimPastel(o.AccountNo);
    WalkFrom(PastelFile::AccDeliv, 0, maker::ToAnsi(FixWidth(o.AccountNo, 6).left(6)), [&] {
        // The walk began at the account's first possible key, so a differing account marks the end
        // of its addresses.
        if (TrimPastel(ReadContactAccount()) != account)
            return false;
        // Blank lines are dropped before joining, so "12 Main Rd", "" and "Durban" become "12 Main
        // Rd, Durban" without a stray comma.
        QStringList lines;
        for (int n = 1; n <= 5; ++n)
            if (const QString line = TrimPastel(ReadDeliveryLine(n)); !line.isEmpty())
                lines << line;
        list.rows.append({TrimPastel(ReadContactCode()), ReadContactName(), ReadContactPhone(), ReadContactCell(),
                          ReadContactFax(), ReadContactEmail(), ReadContactSalesCode(), lines.join(QStringLiteral(", "))});
        return true;
    });
}

void Categories(FinderList& list)
{
    list.layoutFile = QStringLiteral("crmFinderICCat.lyt");
    list.columns = Columns({"Category", "Category Details"});
    // A table that exists but is not open gives an empty grid with captions, not a closing window.
    // Missing stands first because IsOpen needs an existing object.
    if (Missing({PastelFile::AccICat}, list) || !TableOf(PastelFile::AccICat)->IsOpen())
        return;
    Walk(PastelFile::AccICat, 0, [&] {
        list.rows.append({ReadCategoryCode(), ReadCategoryDescription()});
        return true;
    });
}

// Customer and supplier categories lie in files that the server never opens: their lists close.
void CustomerCategories(FinderList& list)
{
    list.columns = Columns({"Code", "Customer category"});
    list.closeAtOnce = true;
}

} // namespace

// The values 99 and 100 stand for fixed groups and ignore the second filter. Other values are
// paired with their counterpart 100 higher: 3 and 2 give 3, 103, 2, 102.
QList<int> DocumentTypesOf(int documentType, int documentType01)
{
    if (documentType == 99)
        return {3, 103, 4, 104};
    if (documentType == 100)
        return {3, 103, 4, 104, 2, 102};
    return {documentType, documentType + 100, documentType01, documentType01 + 100};
}

FinderList BuildFinderList(const FinderOptions& options)
{
    FinderList list;
    // An unknown kind leaves closeAtOnce false and the columns empty, so the window stays open.
    switch (options.FindType) {
    case 1: Customers(options, list); break;
    case 2: Documents(options, list); break;
    case 5: Stores(list); break;
    case 6: Suppliers(list); break;
    case 7: Items(options, list); break;
    case 11: SalesCodes(list); break;
    case 13: Accounts(options, list); break;
    case 18: Deliveries(options, list); break;
    case 19: Categories(list); break;
    case 20:
    case 21: CustomerCategories(list); break;
    default: break;
    }
    return list;
}

bool RowMatches(const QStringList& row, const QString& search)
{
    if (search.isEmpty())
        return true;
    for (const QString& value : row)
        if (value.contains(search, Qt::CaseInsensitive))
            return true;
    return false;
}

// The row counts in list.rows, not in the filtered grid, so a caller has to map a grid row back
// first. A row too short for pickColumn also gives an empty text.
QString PickedValue(const FinderList& list, int row)
{
    if (row < 0 || row >= list.rows.size())
        return {};
    return list.rows[row].value(list.pickColumn);
}

QString FinderFolder()
{
    QString base;
    maker::GetSpecialFolder(maker::IsRemoteSession() ? 5 : 9, base);
    if (base.isEmpty())
        return {};
    // mkpath also succeeds when the folder is already there; an empty answer means no folder could
    // be had, and callers then do without a layout file.
    const QString folder = maker::FixTrailingBackslash(base, 0) + QStringLiteral("Zyn Tolvan/Finder/");
    return QDir().mkpath(folder) ? folder : QString();
}

// The number follows the prefix directly, so kind 7 uses "PastelFinder087".
QString FinderSection(int findType) { return QStringLiteral("PastelFinder08") + QString::number(findType); }

} // namespace pastel
