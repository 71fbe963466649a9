#pragma once
// TQFormLocalizer translates one form: it reads the form's section of the language source (named
// after the form's object name) and writes the texts into the named properties of the form and its
// named children, keeping the designed texts so that they come back when no language is selected.
//
// A property is named by a path: the child's object name, ".", the property ("btnOK.Caption"); a
// property of the form itself is the bare name ("Caption"). "Caption" is a window's title, a group
// box's title or a control's text; "Hint" is the tool tip; any other name is the Qt property of
// that name (its first letter may be written in upper case). A property that holds a list of texts
// is one comma-separated list of encoded values (QLocalUtils.h).
//
//     auto* qfrmLocal = new maker::TQFormLocalizer(this); // one per form, owned by it
//     qfrmLocal->SetSource(languageSource);              // nullptr: the designed texts
#include "maker/QLocal.h"

#include <QObject>

class QWidget;

namespace maker {

enum TQSaveOption : unsigned {
    soSaveEmpty = 1u << 0,               // empty values are captured, saved and applied
    soIgnoreDependencyIfEmpty = 1u << 1, // an empty dependent value falls back to the property itself
};
using TQSaveOptions = unsigned;

class TQFormLocalizer : public QObject, public TQCustomLocalizer {
public:
    // Raises EQLocalError "Owner is not specified!" without an owner, and "'<owner>' already contains
    // instance of TQFormLocalizer class!" when the owner has one.
    explicit TQFormLocalizer(QWidget* owner);
    ~TQFormLocalizer() override;

    // The properties to translate; "Caption" and "Hint" at first. Changing them while a language
    // is selected restores the properties that left and captures those that joined.
    QStringList PropNames() const { return m_propNames; }
    void SetPropNames(const QStringList& names);
    // The designed values captured before the first translation, as path=encoded value lines.
    QStringList Originals;
    // property=other property lines: the value of the first is held by the second.
    QStringList Dependencies;
    // Object names and paths never translated.
    QStringList Excluded;
    TQSaveOptions SaveOptions = 0;

    // Before a property is set (may change the value or refuse) and after.
    std::function<void(TQFormLocalizer* sender, const QString& path, QString& value, bool& allow)> OnPropertyLocalizing;
    std::function<void(TQFormLocalizer* sender, const QString& path, const QString& value)> OnPropertyLocalized;
    // Before a value is written to the source (may change it or refuse) and after.
    std::function<void(TQFormLocalizer* sender, const QString& path, QString& value, bool& allow)> OnPropertySaving;
    std::function<void(TQFormLocalizer* sender, const QString& path, const QString& value)> OnPropertySaved;
    // May change the name of the section the form is read from.
    std::function<void(TQFormLocalizer* sender, QString& section)> OnBeforeLocalize;

    void Localize() override;
    // Writes the form's current values into its section of the selected language.
    void Save();
    // For every language, drops the section's lines whose object is gone or excluded; the language
    // selected before is selected again.
    void CleanUp();

private:
    struct Target {
        QObject* object = nullptr;
        QByteArray property; // the Qt property that holds the value
    };
    Target resolve(const QString& path) const;
    QString DependencyOf(const QString& property) const;
    QList<QObject*> components() const;
    bool isExcluded(const QObject* component, const QString& path) const;
    QString sectionName();
    // Path and encoded value of every listed, stored property; empty values only with soSaveEmpty.
    QList<std::pair<QString, QString>> collect(const QStringList& names) const;
    void capture(const QStringList& names);
    void restore(const QStringList& paths);
    void apply(const QString& path, const QString& encoded, bool fromSource);
    void applyLanguageSettings();

    QWidget* m_form;
    QStringList m_propNames{QStringLiteral("Caption"), QStringLiteral("Hint")};
    bool m_captured = false;
};

} // namespace maker
