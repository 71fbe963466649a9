/*
 * Collects fixed-length records in memory and later turns them into a company folder on disk.
 * Records start as zero bytes and are filled by field name through the layout of the chosen data
 * version, then queued per file; the disk is touched only when Write runs. Write creates each file
 * with the keys that KeysOf derives from the same layouts, so field names used in the fills and in
 * the keys have to fit the version together. The two sets of ready-made records go through the
 * same queue as records a test adds itself, and may be combined or edited before Write.
 */
#include "ledger_pastel/core/testing/CompanyBuilder.h"

#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/PastelSettings.h"

#include "platform/btrieve/fixture/DataFileBuilder.h"

#include <QDir>
#include <QFile>

#include <map>
#include <stdexcept>

namespace pastel::testing {

namespace fx = platform::btrieve::fixture;
namespace kt = platform::btrieve::keytype;

namespace {

// A key segment over a named field of the layout (offset and width from the layout).
fx::Segment On(const Layout& layout, const char* field, uint8_t type = kt::String)
{
    // Offset and width are looked up on every call because they can differ between data versions;
    // only the key type has to be given by hand, and it must suit how the field is stored.
    const FieldSpec& f = layout.field(field);
    return {f.offset, f.width, type};
}

// The two helpers differ only in the second value, which says whether several records may share
// the key value. A unique key therefore also limits what may be added: two records of that file
// must not agree in all its segments.
fx::Key Unique(std::vector<fx::Segment> segments) { return {std::move(segments), false, true}; }
fx::Key Duplicates(std::vector<fx::Segment> segments) { return {std::move(segments), true, true}; }

// The keys the server and the finder walk, by file; a file the server reads as a single record
// gets a key over its first byte.
std::vector<fx::Key> KeysOf(PastelFile file, int version)
{
    const Layout* layout = LayoutOf(file, version);
    // Duplicates have to be allowed here, since records that begin with the same byte, such as
    // zeroed ones, would otherwise collide.
    auto first = [] { return std::vector<fx::Key>{Duplicates({{0, 1}})}; };
    if (!layout)
        return first();
    const Layout& l = *layout;
    switch (file) {
    case PastelFile::AccMasd:
        return {Unique({On(l, "Number")}), Duplicates({On(l, "Description")})};
    case PastelFile::AccDeliv:
        return {Unique({On(l, "Account"), On(l, "ContactCode")})};
    case PastelFile::AccMasc:
        return {Unique({On(l, "Number")}), Duplicates({On(l, "Desc")})};
    case PastelFile::AccMas:
        return {Unique({On(l, "AccountCode")}), Duplicates({On(l, "Description")})};
    case PastelFile::AccPrd: {
        // The item file has two sets of field names. The choice is made by looking for a field
        // called Code, while AddStandardRecords chooses by version (3 and below use the old
        // names), so the two tests must keep agreeing.
        const bool old = l.find("Code") != nullptr;
        const char* code = old ? "Code" : "ItemCode";
        return {Unique({On(l, code)}), Duplicates({On(l, old ? "Desc" : "Description")}),
                Duplicates({On(l, old ? "Group" : "Category"), On(l, code)}), Duplicates({On(l, "Barcode")})};
    }
    case PastelFile::AccStkSt:
        // Both keys hold the same pair in opposite order: the first groups records by store, the
        // second lists the stores of one product.
        return {Unique({On(l, "StoreCode"), On(l, "ProductCode")}), Unique({On(l, "ProductCode"), On(l, "StoreCode")})};
    case PastelFile::AccStkLk:
        return {Unique({On(l, "Store"), On(l, "Product")})};
    case PastelFile::AccFCurr:
        return {Unique({On(l, "Code", kt::Integer)})};
    case PastelFile::AccUser:
        return {Duplicates({On(l, "Desc")}), Unique({On(l, "ID", kt::UnsignedBinary)})};
    case PastelFile::AccHistH: {
        // These two segments are shared by three keys. Type plus number identifies a document, so
        // the same number may occur again under another type; the last key reverses the pair so
        // that a number can be found without knowing its type.
        const fx::Segment type = On(l, "DocType", kt::Integer), number = On(l, "DocNo");
        return {Unique({type, number}), Duplicates({On(l, "Account"), type, number}), Duplicates({On(l, "DocDate")}),
                Duplicates({On(l, "Reference")}), Unique({number, type})};
    }
    case PastelFile::AccHistL: {
        // Position in the list matters: all nine places are first filled with a plain document
        // type key, then places 6 and 8 get their real segments. The fillers keep those two at
        // their index, so removing or inserting one would shift them.
        std::vector<fx::Key> keys(9, Duplicates({On(l, "DocType", kt::Integer)}));
        keys[6] = Duplicates({On(l, "DocNo"), On(l, "DocType", kt::Integer)});
        keys[8] = Duplicates({On(l, "DocType", kt::Integer), On(l, "LinkNumber", kt::Integer)});
        return keys;
    }
    case PastelFile::AccPrdQ: {
        // Where the layout has a store code, one item may have a record per store and the store
        // must be part of the unique key; without that field the item alone identifies the record.
        if (l.find("StoreCode"))
            return {Unique({On(l, "ItemCode"), On(l, "StoreCode")})};
        return {Unique({On(l, "ItemCode")})};
    }
    case PastelFile::AccOI: {
        // No key is unique here, because an invoice and the receipts against it share account and
        // reference, as the three standard open items do.
        const fx::Segment dc = On(l, "OiDC"), account = On(l, "OiAccount");
        return {Duplicates({dc, account, On(l, "OiReference")}), Duplicates({account}), Duplicates({On(l, "OiReference")}),
                Duplicates({dc, On(l, "OiEntryType"), account, On(l, "OiAllocRef")})};
    }
    case PastelFile::AccStore:
        return {Unique({On(l, "StoreCode")})};
    case PastelFile::AccICat:
        return {Unique({On(l, "Code")})};
    case PastelFile::AccSale:
        return {Unique({On(l, "code")})};
    default:
        return first();
    }
}

QDate Day(int y, int m, int d) { return QDate(y, m, d); }

} // namespace

CompanyBuilder::CompanyBuilder(QString folder, int dataVersion) : m_folder(std::move(folder)), m_version(dataVersion) {}

int CompanyBuilder::FileRecordLength(PastelFile file) const { return RecordLength(file, m_version); }

QByteArray CompanyBuilder::Record(PastelFile file, const Fill& fill) const
{
    QByteArray bytes(FileRecordLength(file), '\0');
    const Layout* layout = LayoutOf(file, m_version);
    // A missing layout is reported as an error in the calling test, with file name and version,
    // before any fill runs. Files without a layout can still get bytes through AddRaw.
    if (!layout)
        throw std::logic_error("no layout of " + PastelFileName(file).toStdString() + " in version " + std::to_string(m_version));
    // The record writes straight into the buffer of bytes, so the array must not be resized or
    // reassigned until the fill is done.
    PastelRecord record(bytes.data(), *layout);
    fill(record);
    return bytes;
}

// The fill runs before Add returns, which is why the lambdas below may capture locals and
// parameters by reference.
void CompanyBuilder::Add(PastelFile file, const Fill& fill) { AddRaw(file, Record(file, fill)); }

// The bytes are queued as given, with no check of their length against the file. The place in this
// list is the index that Edit takes.
void CompanyBuilder::AddRaw(PastelFile file, const QByteArray& record) { m_records[size_t(file)].push_back(record); }

void CompanyBuilder::Edit(PastelFile file, size_t index, const Fill& fill)
{
    // An index beyond the records added throws std::out_of_range. Calling data() on the non-const
    // array detaches it from any shared copy, so only the queued record changes.
    QByteArray& bytes = m_records[size_t(file)].at(index);
    PastelRecord record(bytes.data(), *LayoutOf(file, m_version));
    fill(record);
}

void CompanyBuilder::AddStandardRecords()
{
    const int v = m_version;
    using F = PastelFile;

    Add(F::AccPrmGl, [&](PastelRecord& r) {
        r.setText(v == 1 ? "CoName" : "CompanyName", standard::CompanyName);
        // The field is filled only where the layout has it. A version in the table gets its byte,
        // for example 8 gets 120; one that is not listed, such as 4, gets 0.
        if (r.has("Version")) {
            static const std::map<int, uint8_t> bytes{{5, '9'}, {6, 100}, {7, 110}, {8, 120}, {9, 140},
                                                      {17, 170}, {18, 180}, {19, 190}, {20, 200}};
            r.setByte("Version", bytes.count(v) ? bytes.at(v) : 0);
        }
        const char* count = v == 1 ? "NumberPeriods" : "NumberPeriodsThis";
        r.setInt16(count, 12);
        for (int p = 1; p <= 12; ++p) {
            // Twelve calendar months from March 2021, each ending the day before the next begins:
            // period 1 runs from 1 to 31 March 2021, period 4 is June 2021, and period 12 ends on
            // 28 February 2022. The dates of the standard documents and of documents::InPeriod4
            // rely on this start.
            const QDate start = Day(2021, 3, 1).addMonths(p - 1);
            r.setDate(v == 1 ? "PerSDateTY" : "PeriodStartThis", start, p);
            r.setDate(v == 1 ? "PerEDateTY" : "PeriodEndThis", start.addMonths(1).addDays(-1), p);
        }
    });
    // Added raw as an all-zero record, which needs no layout for this file.
    AddRaw(F::AccPrmSy, QByteArray(FileRecordLength(F::AccPrmSy), '\0'));
    Add(F::AccPrmDc, [&](PastelRecord& r) {
        const char* labels = v == 1 ? "UserDefinedDesc" : "DrUserDefinedDesc";
        const char* names[] = {"Region", "Industry", "Branch", "Referral", "Size"};
        // Elements count from 1 and the C++ array from 0, hence n - 1.
        for (int n = 1; n <= 5; ++n)
            r.setElementText(labels, n, 20, names[n - 1]);
    });
    Add(F::AccPrmSt, [&](PastelRecord& r) {
        r.setInt16("QtyDecimals", 3);
        r.setInt16("SellDecimals", 2);
        r.setInt16("CostDecimals", 4);
        // The field name is picked by asking the layout rather than by comparing versions, so the
        // fill follows whichever spelling the layout has.
        const char* descriptions = r.has("InvoiceDescript") ? "InvoiceDescript" : "InvoiceDescription";
        const char* types[] = {"Quotation", "Sales Order", "Tax Invoice", "Credit Note", "Debit Note"};
        for (int d = 1; d <= 5; ++d)
            r.setElementText(descriptions, d, 16, types[d - 1]);
        if (r.has("DefaultMultiStore"))
            r.setText("DefaultMultiStore", QString()); // blank: the main store
    });
    Add(F::AccPrmTx, [&](PastelRecord& r) {
        r.setInt16("TaxRate", 1500, 1);
        r.setInt16("TaxRate", 1450, 2);
        // The two date ranges meet without gap or overlap: element 2 ends on 31 March 2018 and
        // element 1 starts on 1 April 2018, so a date from March 2002 on falls under exactly one
        // of them.
        r.setDate("TaxStartDate", Day(2018, 4, 1), 1);
        r.setDate("TaxEndDate", Day(2999, 12, 31), 1);
        r.setDate("TaxStartDate", Day(2002, 3, 1), 2);
        r.setDate("TaxEndDate", Day(2018, 3, 31), 2);
    });
    Add(F::AccTDesc, [&](PastelRecord& r) {
        r.setElementText("TaxTitle", 1, 20, "Standard Rate");
        r.setElementText("TaxTitle", 2, 20, "Old Standard Rate");
        r.setElementText("TaxTitle", 99, 20, "Exempt");
    });

    Add(F::AccMasd, [&](PastelRecord& r) {
        r.setText("Number", standard::Customer);
        r.setText("Description", standard::CustomerName);
        // The address is one field made of 30-character lines, so each part is padded to 30: "Sea
        // Point" has 9 characters and takes 21 spaces, which puts "Cape Town" at character 60. The
        // leading spaces of the first line are part of the data.
        r.setText("Address", QStringLiteral("  12 Main Road").leftJustified(30) + "Sea Point" + QString(21, ' ') + "Cape Town");
        r.setInt16("TaxCode", 1);
        r.setText("ExemptRef", " 4123456789 ");
        r.setInt16("SettlementTerms", 2);
        r.setInt16("CurrencyCode", 1);
        r.setText("IncExc", "E");
        r.setInt16("DebtorCategory", 3);
        // Same scheme with 16-character slots: "Retail" begins the second one.
        r.setText("UserDefined", QStringLiteral("Western Cape").leftJustified(16) + "Retail");
    });
    Add(F::AccMasd, [&](PastelRecord& r) {
        r.setText("Number", standard::BlockedCustomer);
        r.setText("Description", "Blocked Holdings");
        r.setByte("Blocked", 1);
    });
    auto contact = [&](const QString& code, const QString& name, const QString& phone) {
        Add(F::AccDeliv, [&](PastelRecord& r) {
            r.setText("Account", standard::Customer);
            r.setText("ContactCode", code);
            r.setText("SalesCode", standard::SalesCode);
            r.setText("ContactName", name);
            r.setText("Telephone", phone);
            r.setText("CellPhone", "082 555 0101");
            r.setText("Fax", "021 555 0102");
            r.setText("DeliveryAddress", QStringLiteral("Unit 4, Dock Road").leftJustified(30) + "V&A Waterfront");
            r.setText("Email", standard::LongEmail);
            if (r.has("DocContact")) {
                r.setText("DocContact", "Doc Person");
                r.setText("DocEmail", "docs@abacus.co.za");
                r.setText("StatContact", "Stat Person");
                r.setText("StatEmail", "statements@abacus.co.za");
            }
        });
    };
    // The blank code and "001" are two different values of the account and contact code key, so
    // one customer can hold both. The blocked customer below gets only a "001" contact and none
    // with a blank code.
    contact(QString(), "Main Contact", "021 555 0100");
    contact("001", "Second Contact", "021 555 0200");
    Add(F::AccDeliv, [&](PastelRecord& r) {
        r.setText("Account", standard::BlockedCustomer);
        r.setText("ContactCode", "001");
        r.setText("ContactName", "Only Contact");
    });

    Add(F::AccMasc, [&](PastelRecord& r) {
        r.setText("Number", standard::Supplier);
        r.setText("Desc", standard::SupplierName);
        r.setText("Contact", "Sam Supplier");
        r.setText("Telephone", "011 555 0300");
        r.setText("Address", QStringLiteral("1 Industrial Way").leftJustified(30) + "Midrand");
    });

    // Account codes are 6 characters in version 1 and 7 from version 2; the calls below pass codes
    // of the matching length, so the cut leaves them whole.
    const int glWidth = v == 1 ? 6 : 7;
    auto account = [&](const QString& code, const QString& title, int category, bool blocked) {
        Add(F::AccMas, [&](PastelRecord& r) {
            r.setText("AccountCode", code.left(glWidth));
            r.setText("Description", title);
            r.setInt16("FinancialCategory", int16_t(category));
            r.setByte("Blocked", blocked ? 1 : 0);
        });
    };
    account(v == 1 ? "100000" : "1000000", "Sales", 1, false);
    account(v == 1 ? "840000" : "8400000", "Bank", 2, false);
    account(v == 1 ? "900000" : "9000000", "Suspense", 2, true);

    Add(F::AccPrd, [&](PastelRecord& r) {
        r.setText(v <= 3 ? "Code" : "ItemCode", standard::Item);
        r.setText(v <= 3 ? "Desc" : "Description", "Blue Widget");
        r.setText(v <= 3 ? "Group" : "Category", "CAT");
        r.setText("Barcode", "6001234567890");
        r.setText("UnitSize", "EACH");
        r.setInt16("DiscountType", 2);
        // Version 1 keeps prices and quantities on the item itself; from version 2 they go into
        // one record per store, added below.
        if (v == 1) {
            r.setFloat64("SellExclusive", 100.0, 1);
            r.setFloat64("SellInclusive", 115.0, 1);
            r.setFloat64("OpeningQuantity", 10);
            r.setFloat64("QuantityBuyThis", 5, 1);
            r.setFloat64("QuantitySellThis", 3, 2);
        }
    });
    if (v >= 2) {
        // Each store gets a stock record and a link record for the same item. Prices derive from
        // the one passed in: 100 gives 100 exclusive and 115 inclusive at level 1 and 90 at level
        // 4, while 120 gives 120, 138 and 108.
        auto stock = [&](const QByteArray& store, double opening, double price) {
            Add(F::AccStkSt, [&](PastelRecord& r) {
                r.setBytes("StoreCode", store);
                r.setText("ProductCode", standard::Item);
                r.setFloat64("OpenQty", opening);
                r.setFloat64("QtyBuyThis", 2.5, 1);
                r.setFloat64("QtySellThis", 1.25, 3);
                r.setFloat64("QtyAdjustLast", 0.5);
                r.setFloat64("SellExcl", price, 1);
                r.setFloat64("SellIncl", price * 1.15, 1);
                r.setFloat64("SellExcl", price * 0.9, 4);
            });
            Add(F::AccStkLk, [&](PastelRecord& r) {
                r.setBytes("Store", store);
                r.setText("Product", standard::Item);
            });
        };
        // The main store is written as three zero bytes, hence setBytes rather than setText for
        // the store code. Only the second store gets a record of its own in the store file.
        stock(QByteArray(3, '\0'), 10, 100);
        stock(standard::SecondStore.toLatin1(), 4, 120);
        Add(F::AccStore, [&](PastelRecord& r) {
            r.setText("StoreCode", standard::SecondStore);
            r.setText("Description", "Branch Store");
        });
        Add(F::AccICat, [&](PastelRecord& r) {
            r.setText("Code", "CAT");
            r.setText("Description", "Consumables");
        });
    }

    Add(F::AccSale, [&](PastelRecord& r) {
        r.setText("code", standard::SalesCode);
        r.setText("Description", "Sales Rep One");
    });
    Add(F::AccFCurr, [&](PastelRecord& r) {
        r.setInt16("Code", 1);
        for (int p = 1; p <= 13; ++p)
            r.setFloat64("Rates", 14.5, p);
    });
    auto user = [&](uint8_t id, const char* name, int16_t type, const char* store) {
        Add(F::AccUser, [&](PastelRecord& r) {
            r.setByte("ID", id);
            r.setText("Desc", name);
            r.setInt16("TypeofUser", type);
            if (r.has("DefaultStoreCode"))
                r.setText("DefaultStoreCode", store);
        });
    };
    user(1, "Admin", 1, "002");
    user(2, "Clerk", 0, "");

    // The three amounts are the base, 15% of it and their sum: 250 gives 250, 37.5 and 287.5. The
    // first invoice's 1000.005 has a third decimal, so comparisons against it must allow for
    // rounding.
    auto header = [&](int16_t type, const char* number, const QString& account, double amount) {
        Add(F::AccHistH, [&](PastelRecord& r) {
            r.setInt16("DocType", type);
            r.setText("DocNo", number);
            r.setText("Account", account);
            r.setDate("DocDate", Day(2021, 3, 15));
            r.setText("Reference", QStringLiteral("Order ") + number);
            r.setFloat64("Amount1", amount);
            r.setFloat64("Amount2", amount * 0.15);
            r.setFloat64("Amount3", amount * 1.15);
        });
    };
    header(3, "INV00001", standard::Customer, 1000.005);
    header(103, "INV00002", standard::Customer, 250);
    header(4, "CRN00001", standard::Customer, 0);
    header(1, "QUO00001", standard::Customer, 80);
    header(3, "INV00003", standard::BlockedCustomer, 99);

    auto openItem = [&](const char* kind, const char* reference, const char* allocated, double amount) {
        Add(F::AccOI, [&](PastelRecord& r) {
            r.setText("OiDC", "D");
            r.setText("OiEntryType", kind);
            r.setText("OiAccount", standard::Customer);
            r.setText("OiReference", PadReference(reference, r));
            r.setText("OiAllocRef", PadReference(allocated, r));
            r.setFloat64("OiAmount", amount);
        });
    };
    // One invoice and two receipts against it: 1150 - 400 - 150.5 leaves 599.5 open. Changing any
    // of these amounts changes that balance.
    openItem("1", "INV00001", "INV00001", 1150);
    openItem("5", "INV00001", "RCT00001", -400);
    openItem("5", "INV00001", "RCT00002", -150.5);
}

void CompanyBuilder::AddDocumentRecords()
{
    // Each customer comes with a contact whose code is blank. Customer numbers and currency code 2
    // differ from those of the standard records, so both sets fit in one company without breaking
    // a unique key.
    auto customer = [&](const QString& number, int16_t currency, const QByteArray& incExc, uint8_t overrideTax) {
        Add(PastelFile::AccMasd, [&](PastelRecord& r) {
            r.setText("Number", number);
            r.setText("Description", "Document customer " + number);
            r.setInt16("CurrencyCode", currency);
            r.setBytes("IncExc", incExc);
            r.setByte("OverrideTax", overrideTax);
            r.setInt16("TaxCode", 2);
            r.setInt16("PaymentTerms", 30);
        });
        Add(PastelFile::AccDeliv, [&](PastelRecord& r) {
            r.setText("Account", number);
            r.setText("ContactCode", QString());
            r.setText("SalesCode", "REP02");
            r.setText("ContactName", "Contact of " + number);
        });
    };
    customer(documents::HomeCustomer, 0, "E", 0);
    // The price mode is a single zero byte here instead of the letter "E", which is why the
    // parameter is a byte array written with setBytes.
    customer(documents::InclusiveCustomer, 0, QByteArray(1, '\0'), 0);
    customer(documents::DividingCustomer, 2, "E", 0);
    customer(documents::OverrideCustomer, 0, "E", 2);
    Add(PastelFile::AccFCurr, [&](PastelRecord& r) {
        r.setInt16("Code", 2);
        for (int p = 1; p <= 13; ++p)
            r.setFloat64("Rates", 8.0, p);
        r.setByte("Divides", 1);
    });
}

// A user record with its next numbers (element 1 = slot 0).
void CompanyBuilder::AddNumberingUser(uint8_t id, const std::vector<QString>& numbers)
{
    // The id is a unique key of the user file, and AddStandardRecords already uses 1 and 2, so a
    // company holding both needs other ids here. Slots beyond the given numbers stay zero bytes.
    Add(PastelFile::AccUser, [&](PastelRecord& r) {
        r.setByte("ID", id);
        r.setText("Desc", QString("User %1").arg(id));
        for (size_t i = 0; i < numbers.size(); ++i)
            r.setElementText("NextNumber", int(i) + 1, 8, numbers[i]);
    });
}

QString CompanyBuilder::PadReference(const QString& reference, const PastelRecord& record)
{
    // The width comes from the layout, so the padding follows the version: in a field of 10,
    // "INV00001" gets two leading spaces. A longer reference is returned uncut. The same width
    // serves OiAllocRef too.
    const int width = record.layout().field("OiReference").width;
    return reference.rightJustified(width, QLatin1Char(' '));
}

void CompanyBuilder::Write()
{
    QDir().mkpath(m_folder);
    for (const PastelFile file : AllPastelFiles()) {
        // A length of zero or less means there is nothing to create for this version, and records
        // queued for such a file are not written.
        const int length = FileRecordLength(file);
        if (length <= 0)
            continue;
        const QString path = PastelFilePath(m_folder, file);
        fx::FileDef def;
        def.recordLength = length;
        def.keys = KeysOf(file, m_version);
        // The owner has to be set before the file is created, and the same value is handed to
        // FillRecords. Other files keep the default owner of FileDef.
        if (file == PastelFile::AccTDesc)
            def.owner = TaxDescriptionOwner();
        fx::CreateDataFile(path, def);
        // Files without records are still created, only empty. The queue is not cleared, so a
        // later Write builds the folder again from the same records plus those added since.
        if (!m_records[size_t(file)].empty())
            fx::FillRecords(path, m_records[size_t(file)], def.owner);
    }
    // The markers add up: version 3 gets the first only, version 4 and later get both.
    if (m_version >= 3)
        WriteMarkerFile(m_folder, QStringLiteral("Accrecpt.dat"));
    if (m_version >= 4)
        WriteMarkerFile(m_folder, QStringLiteral("Accusstr.dat"));
}

void WriteMarkerFile(const QString& folder, const QString& name)
{
    // Opening for writing creates the file or empties an existing one, and the destructor closes
    // it. The folder must already exist, as it does when Write calls this after mkpath; otherwise
    // the open fails and this throws.
    QFile marker(QDir(folder).filePath(name));
    if (!marker.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + marker.fileName().toStdString());
}

} // namespace pastel::testing
