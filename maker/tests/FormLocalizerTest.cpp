/*
 * Checks how a form's texts follow the language chosen in a language source. A source holds
 * sections of name=value lines per language; selecting an index makes the attached localizer fetch
 * the section named after the form, decode the values and put them into the window and its
 * controls, keeping the designed texts for the way back. MemorySource supplies the lines from a
 * map, Form the window and Fill the translations, so a test needs only to attach the source and
 * change its index. Index -1 stands for no language.
 */
#include "maker/QFormLocal.h"
#include "maker/tests/PrintQString.h"

#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace maker;

namespace {

// A language source kept in memory: per language, per section, name=value lines.
class MemorySource : public TQCustomLanguageSource {
public:
    bool ReadOnly() const override { return false; }
    QMap<int, QMap<QString, QStringList>> texts;

protected:
    // Operator [] adds an empty entry for an unknown language or section, so reading one gives no
    // lines, and the reference lets the callers change the stored list in place.
    QStringList& lines(const QString& section) { return texts[LanguageIndex()][section]; }
    QString StoredValue(const QString& section, const QString& name, const QString& defaultValue) override
    {
        // Only the first = separates: a=b=c has the name a and the value b=c. The name is compared
        // with regard to case.
        for (const QString& line : lines(section))
            if (line.section('=', 0, 0) == name)
                return line.section('=', 1);
        return defaultValue;
    }
    void StoreValue(const QString& section, const QString& name, const QString& value) override
    {
        // The old line goes first, so that a name stands once in its section; a rewritten value
        // moves to the end.
        lines(section).removeIf([&](const QString& line) { return line.section('=', 0, 0) == name; });
        lines(section) << name + '=' + value;
    }
    QStringList StoredSection(const QString& section) override { return lines(section); }
    void StoreSection(const QString& section, const QStringList& values) override { lines(section) = values; }
    void RemoveSection(const QString& section) override { texts[LanguageIndex()].remove(section); }
};

// A small form as designed: a title, a button with a hint and a two-line notice.
struct Form {
    Form()
    {
        window.setObjectName("frmTest");
        window.setWindowTitle("About");
        ok = new QPushButton("&OK", &window);
        ok->setObjectName("btnOK");
        ok->setToolTip("Close the window");
        notice = new QLabel("Line one\r\nLine two", &window);
        notice->setObjectName("lblNotice");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(ok);
        layout->addWidget(notice);
        // The window owns its controls and the localizer as children; they go with it, so the
        // struct holds plain pointers.
        localizer = new TQFormLocalizer(&window);
    }
    QStringList texts() const { return {window.windowTitle(), ok->text(), ok->toolTip(), notice->text()}; }

    QWidget window;
    QPushButton* ok;
    QLabel* notice;
    TQFormLocalizer* localizer;
};

const QStringList kDesigned = {"About", "&OK", "Close the window", "Line one\r\nLine two"};

// Three languages; the second translates the form, the third is written right to left.
void Fill(MemorySource& source)
{
    source.Languages = {"English", "Afrikaans", "Arabic"};
    // Keys are the control's name, a dot and the property; the form's own title is plain Caption.
    // Form has no control lblGone, so that line finds nothing to translate.
    source.texts[1]["frmTest"] = {"Caption=\"Oor\"", "btnOK.Caption=\"&Goed\"", "btnOK.Hint=\"Maak die venster toe\"",
                                  "lblNotice.Caption=\"Lyn een\"#13#10\"Lyn twee\"", "lblGone.Caption=\"Weg\""};
    source.texts[2]["frmTest"] = {"btnOK.Caption=\"OK-ar\""};
    source.texts[2]["General Settings"] = {"LanguageName=Arabic", "BiDiMode=1", "FontCharSet=arabic_charset"};
}

template <class F>
QString ErrorOf(F&& call)
{
    try {
        call();
    } catch (const EQLocalError& e) {
        return e.message();
    }
    // This text differs from the expected messages, so a call that does not throw fails the
    // comparison.
    return "no error";
}

} // namespace

TEST(LocalValues, EncodingOfTextsAndLists)
{
    // Runs of ordinary characters are quoted, control characters stand outside the quotes as # and
    // their decimal code (CR LF is #13#10, tab is #9), and a quote inside is doubled. Each row is
    // checked in both directions.
    const struct {
        QString text;
        QString encoded;
    } cases[] = {
        {"OK", "\"OK\""},
        {"Line one\r\nLine two", "\"Line one\"#13#10\"Line two\""},
        {"Say \"hi\"", "\"Say \"\"hi\"\"\""},
        {"\tIndented", "#9\"Indented\""},
        {"Ends\n", "\"Ends\"#10"},
        {"", "\"\""},
        {"Straße, 5 €", "\"Straße, 5 €\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeLocalValue(c.text), c.encoded);
        EXPECT_EQ(DecodeLocalValue(c.encoded), c.text);
    }
    // The comma inside the second entry and the empty third one show that only commas outside
    // quotes part the entries and that empty ones count.
    const QStringList list = {"First", "Two, three", "", "Four\r\nlines"};
    EXPECT_EQ(EncodeLocalList(list), "\"First\",\"Two, three\",\"\",\"Four\"#13#10\"lines\"");
    EXPECT_EQ(DecodeLocalList(EncodeLocalList(list)), list);
    // A value written by hand without quotes stands as it is.
    EXPECT_EQ(DecodeLocalValue("Plain text"), "Plain text");
    EXPECT_EQ(DecodeLocalValue("\"Unclosed"), "\"Unclosed");
}

TEST(FormLocalizer, ErrorTexts)
{
    EXPECT_EQ(ErrorOf([] { TQFormLocalizer none(nullptr); }), "Owner is not specified!");
    Form form;
    // The window already has its localizer, so the constructor throws; the count below shows that
    // the failed object does not stay among the window's children.
    EXPECT_EQ(ErrorOf([&] { new TQFormLocalizer(&form.window); }), "'frmTest' already contains instance of TQFormLocalizer class!");
    int localizers = 0;
    for (QObject* child : form.window.children())
        localizers += dynamic_cast<TQFormLocalizer*>(child) != nullptr;
    EXPECT_EQ(localizers, 1);

    MemorySource source;
    Fill(source);
    EXPECT_EQ(ErrorOf([&] { source.SetLanguageIndex(5); }), "Index out of bounds (5)");
    // -1 is a valid index, meaning no language; -2 is refused like one past the end, and a refused
    // index leaves the old one.
    EXPECT_EQ(ErrorOf([&] { source.SetLanguageIndex(-2); }), "Index out of bounds (-2)");
    EXPECT_EQ(source.LanguageIndex(), -1);

    TQCustomLanguageSource readOnly;
    EXPECT_EQ(ErrorOf([&] { readOnly.WriteValue("Caption", "x"); }), "Cannot write to source file (ReadOnly = True)!");
    EXPECT_EQ(ErrorOf([&] { readOnly.EraseSection(); }), "Cannot write to source file (ReadOnly = True)!");
    EXPECT_EQ(readOnly.ReadValue("Caption", "designed"), "designed");
    EXPECT_EQ(ErrorOf([] { TQLanguageSettings settings(nullptr); }), "Language source must be specified!");
}

TEST(FormLocalizer, WithoutALanguageTheFormKeepsItsDesignedTexts)
{
    Form form;
    EXPECT_EQ(form.texts(), kDesigned);
    TQCustomLanguageSource empty;
    form.localizer->SetSource(&empty);
    EXPECT_EQ(form.texts(), kDesigned);
    form.localizer->SetSource(nullptr);
    EXPECT_EQ(form.texts(), kDesigned);
    EXPECT_TRUE(form.localizer->Originals.isEmpty());
}

TEST(FormLocalizer, TranslatesAndRestoresTheDesignedTexts)
{
    Form form;
    auto source = std::make_unique<MemorySource>();
    Fill(*source);
    form.localizer->SetSource(source.get());
    QStringList changed;
    form.localizer->OnLanguageChanged = [&](TQCustomLocalizer*) { changed << QString::number(source->LanguageIndex()); };

    source->SetLanguageIndex(1);
    EXPECT_EQ(form.texts(), QStringList({"Oor", "&Goed", "Maak die venster toe", "Lyn een\r\nLyn twee"}));
    // The designed texts are kept in the same encoding as the source's lines; the absent lblGone
    // leaves no entry.
    EXPECT_EQ(form.localizer->Originals,
              QStringList({"Caption=\"About\"", "btnOK.Caption=\"&OK\"", "btnOK.Hint=\"Close the window\"",
                           "lblNotice.Caption=\"Line one\"#13#10\"Line two\""}));
    EXPECT_EQ(form.window.layoutDirection(), Qt::LeftToRight);

    // The next language names only the button: the rest comes back as designed; it reads right to left.
    source->SetLanguageIndex(2);
    EXPECT_EQ(form.texts(), QStringList({"About", "OK-ar", "Close the window", "Line one\r\nLine two"}));
    EXPECT_EQ(form.window.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form.ok->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(source->LanguageSettings().FontCharSet(), "ARABIC_CHARSET");
    EXPECT_EQ(source->LanguageSettings().LanguageName(), "Arabic");

    source->SetLanguageIndex(-1);
    EXPECT_EQ(form.texts(), kDesigned);
    EXPECT_EQ(form.window.layoutDirection(), Qt::LeftToRight);
    // The handler reads the index when it is called, so the list also shows that the new index is
    // already set by then.
    EXPECT_EQ(changed, QStringList({"1", "2", "-1"}));

    // A source that goes away leaves the form as designed.
    source->SetLanguageIndex(1);
    source.reset();
    EXPECT_EQ(form.localizer->Source(), nullptr);
    EXPECT_EQ(form.texts(), kDesigned);
}

TEST(FormLocalizer, ExclusionsVetoesAndLoading)
{
    Form form;
    MemorySource source;
    Fill(source);
    // A bare control name excludes the whole control, a path just the one property.
    form.localizer->Excluded = {"lblNotice", "btnOK.Hint"};
    form.localizer->OnPropertyLocalizing = [](TQFormLocalizer*, const QString& path, QString& value, bool& allow) {
        if (path == "Caption")
            value += " (af)";
        if (path == "btnOK.Caption")
            allow = false;
    };
    form.localizer->SetSource(&source);
    source.SetLanguageIndex(1);
    // Oor gets its suffix from the handler, the button text is vetoed there, and the hint and the
    // notice are excluded.
    EXPECT_EQ(form.texts(), QStringList({"Oor (af)", "&OK", "Close the window", "Line one\r\nLine two"}));

    // A localizer may refuse a language: the old one stays.
    form.localizer->OnLanguageChanging = [](TQCustomLocalizer*, int index, bool& allow) { allow = index != 2; };
    source.SetLanguageIndex(2);
    EXPECT_EQ(source.LanguageIndex(), 1);

    // While loading, the index is only remembered.
    source.BeginLoading();
    source.SetLanguageIndex(-1);
    EXPECT_EQ(form.window.windowTitle(), "Oor (af)");
    source.EndLoading();
    EXPECT_EQ(form.texts(), kDesigned);
}

TEST(FormLocalizer, SavesTheFormsTextsIntoItsSection)
{
    Form form;
    MemorySource source;
    source.Languages = {"English"};
    form.localizer->SetSource(&source);
    source.SetLanguageIndex(0);
    // A line from before, which ClearBeforeSave has to remove: the saved section holds just the
    // three allowed properties.
    source.texts[0]["frmTest"] = {"old.Caption=\"stale\""};
    form.localizer->ClearBeforeSave = true;
    form.localizer->OnPropertySaving = [](TQFormLocalizer*, const QString& path, QString&, bool& allow) {
        allow = path != "btnOK.Hint";
    };
    form.localizer->Save();
    EXPECT_EQ(source.texts[0]["frmTest"],
              QStringList({"Caption=\"About\"", "btnOK.Caption=\"&OK\"", "lblNotice.Caption=\"Line one\"#13#10\"Line two\""}));

    // Clean-up drops what the form no longer has.
    source.texts[0]["frmTest"] << "lblGone.Caption=\"Weg\"";
    form.localizer->CleanUp();
    EXPECT_FALSE(source.texts[0]["frmTest"].join('\n').contains("lblGone"));
    EXPECT_EQ(source.LanguageIndex(), 0);
}

TEST(LanguageSettings, LocalValuesWithoutALanguageAndNamesReadWithoutRegardToCase)
{
    MemorySource source;
    Fill(source);
    TQLanguageSettings& settings = source.LanguageSettings();
    EXPECT_EQ(settings.LanguageName(), "Default");
    EXPECT_EQ(settings.BiDiMode(), bdLeftToRight);
    EXPECT_EQ(settings.FontCharSet(), "DEFAULT_CHARSET");
    source.SetLanguageIndex(1);
    settings.SetFontCharSet("no such set");
    settings.SetBiDiMode(bdRightToLeftReadingOnly);
    EXPECT_EQ(settings.FontCharSet(), "DEFAULT_CHARSET");
    EXPECT_EQ(settings.BiDiMode(), bdRightToLeftReadingOnly);
    // Writing to the map behind the settings shows that they read the source again instead of
    // keeping earlier values. The 7 is no valid direction and reads as left to right; the
    // character set is matched without regard to case and given in capitals.
    source.texts[1]["General Settings"] = {"BiDiMode=7", "FontCharSet=Greek_Charset"};
    EXPECT_EQ(settings.BiDiMode(), bdLeftToRight);
    EXPECT_EQ(settings.FontCharSet(), "GREEK_CHARSET");
    EXPECT_EQ(source.CurrentSection(), ""); // the section selected before comes back
}
