/*
 * Puts texts of a language source into the properties of a form and its named components, and
 * writes them back. resolve turns a path such as "Button1.Caption" into an object and a Qt
 * property; reading, applying and cleaning up all go through it. Localize keeps the designed
 * values in Originals before it applies the first language, and m_captured tells that they are
 * there. SetPropNames edits that store while a language is shown; Localize with no language
 * selected puts the values back and empties it. Save and CleanUp write to the source and select
 * the former section again.
 */
#include "maker/QFormLocal.h"

#include <QMetaProperty>
#include <QSet>
#include <QWidget>

namespace maker {

namespace {
// Called in the constructor's initializer list, so a null owner raises before the constructor's
// body reads its children.
QWidget* RequireOwner(QWidget* owner)
{
    if (!owner)
        throw EQLocalError(QStringLiteral("Owner is not specified!"));
    return owner;
}

// The Qt property of object that a property name of a language source means; empty when none.
QByteArray QtProperty(const QObject* object, const QString& name)
{
    const QMetaObject* meta = object->metaObject();
    const auto has = [meta](const char* property) { return meta->indexOfProperty(property) >= 0; };
    if (name == u"Caption") {
        // A window shows its caption as windowTitle. Other objects are asked for "title" first, as
        // a group box has, then for "text", as a button has.
        if (object->isWidgetType() && static_cast<const QWidget*>(object)->isWindow())
            return "windowTitle";
        for (const char* property : {"title", "text"})
            if (has(property))
                return property;
        return {};
    }
    if (name == u"Hint")
        return has("toolTip") ? QByteArray("toolTip") : QByteArray();
    const QByteArray exact = name.toUtf8();
    if (has(exact.constData()))
        return exact;
    // Qt property names start with a small letter: "PlaceholderText" is found as
    // "placeholderText".
    QByteArray lowered = exact;
    if (!lowered.isEmpty())
        lowered[0] = char(QChar::toLower(uint(lowered[0])));
    return has(lowered.constData()) ? lowered : QByteArray();
}

bool IsList(const QVariant& value) { return value.metaType().id() == QMetaType::QStringList; }

QString Encoded(const QVariant& value)
{
    return IsList(value) ? EncodeLocalList(value.toStringList()) : EncodeLocalValue(value.toString());
}

bool IsEmptyValue(const QVariant& value) { return IsList(value) ? value.toStringList().isEmpty() : value.toString().isEmpty(); }
} // namespace

TQFormLocalizer::TQFormLocalizer(QWidget* owner) : QObject(RequireOwner(owner)), m_form(owner)
{
    // The base class has already made this object a child of owner, so the loop must pass over it.
    // On a throw the base is destroyed, which takes it off owner's children again.
    for (const QObject* child : owner->children())
        if (child != this && dynamic_cast<const TQFormLocalizer*>(child))
            throw EQLocalError(QStringLiteral("'%1' already contains instance of %2 class!")
                                   .arg(owner->objectName(), QStringLiteral("TQFormLocalizer")));
}

TQFormLocalizer::~TQFormLocalizer() = default;

QList<QObject*> TQFormLocalizer::components() const
{
    QList<QObject*> named;
    // The search covers all levels below the form; an object without a name could not be addressed
    // by a path.
    for (QObject* child : m_form->findChildren<QObject*>())
        if (!child->objectName().isEmpty() && child != this)
            named << child;
    return named;
}

QString TQFormLocalizer::DependencyOf(const QString& property) const
{
    for (const QString& line : Dependencies)
        if (line.section(u'=', 0, 0).trimmed() == property)
            return line.section(u'=', 1).trimmed();
    return {};
}

TQFormLocalizer::Target TQFormLocalizer::resolve(const QString& path) const
{
    // Split at the last dot: "Button1.Caption" is Caption of Button1, and "Caption" without a dot
    // belongs to the form itself.
    const qsizetype dot = path.lastIndexOf(u'.');
    QObject* object = m_form;
    if (dot >= 0) {
        object = m_form->findChild<QObject*>(path.left(dot));
        if (!object || object == this)
            return {};
    }
    QString name = path.mid(dot + 1);
    // Follow the dependencies to the property that holds the value; a chain stops at a name seen before.
    QString holder = name;
    // With "A=B" and "B=A", a start at A moves to B, finds A already seen and stays at B; without
    // the set the loop would not end.
    QSet<QString> seen{name};
    for (QString next = DependencyOf(holder); !next.isEmpty() && !seen.contains(next); next = DependencyOf(holder)) {
        seen.insert(next);
        holder = next;
    }
    QByteArray property = QtProperty(object, holder);
    // Falls back to the property's own name when the holder does not exist on this object or, with
    // soIgnoreDependencyIfEmpty, holds nothing at present.
    if (holder != name && (property.isEmpty() || ((SaveOptions & soIgnoreDependencyIfEmpty) &&
                                                  IsEmptyValue(object->property(property.constData())))))
        property = QtProperty(object, name);
    return property.isEmpty() ? Target{} : Target{object, property};
}

bool TQFormLocalizer::isExcluded(const QObject* component, const QString& path) const
{
    // "Edit1.Hint" excludes one property, "Edit1" the whole component. The form's own name does
    // not exclude the form.
    return Excluded.contains(path) || (component != m_form && Excluded.contains(component->objectName()));
}

QList<std::pair<QString, QString>> TQFormLocalizer::collect(const QStringList& names) const
{
    QList<std::pair<QString, QString>> values;
    QList<QObject*> objects{m_form};
    objects += components();
    for (QObject* object : objects) {
        const QString prefix = object == m_form ? QString() : object->objectName() + u'.';
        for (const QString& name : names) {
            const QString path = prefix + name;
            const Target target = resolve(path);
            if (!target.object || isExcluded(object, path))
                continue;
            const QMetaObject* meta = target.object->metaObject();
            // Properties declared with STORED false are left out. The index is valid, as resolve
            // returns only properties the meta-object knows.
            if (!meta->property(meta->indexOfProperty(target.property.constData())).isStored())
                continue;
            const QVariant value = target.object->property(target.property.constData());
            if (IsEmptyValue(value) && !(SaveOptions & soSaveEmpty))
                continue;
            values.append({path, Encoded(value)});
        }
    }
    return values;
}

void TQFormLocalizer::capture(const QStringList& names)
{
    // Readers split such a line at its first "=", so a value may contain further ones.
    for (const auto& [path, value] : collect(names))
        Originals << path + u'=' + value;
}

void TQFormLocalizer::restore(const QStringList& paths)
{
    for (const QString& line : Originals) {
        const QString path = line.section(u'=', 0, 0);
        // Passing false keeps the localizing events silent and lets an empty designed text be put
        // back.
        if (paths.contains(path))
            apply(path, line.section(u'=', 1), false);
    }
}

void TQFormLocalizer::apply(const QString& path, const QString& encoded, bool fromSource)
{
    const Target target = resolve(path);
    if (!target.object)
        return;
    const QVariant current = target.object->property(target.property.constData());
    // A list stays encoded here, also for the events, and is split into its items further down.
    QString value = IsList(current) ? encoded : DecodeLocalValue(encoded);
    if (fromSource) {
        bool allow = true;
        if (OnPropertyLocalizing)
            OnPropertyLocalizing(this, path, value, allow);
        // Tested after the handler ran, so a refusal by the handler and an empty text both leave
        // the property as it is.
        if (!allow || (!IsList(current) && value.isEmpty() && !(SaveOptions & soSaveEmpty)))
            return;
    }
    QVariant next = value;
    if (IsList(current)) { // item by item, as far as both lists reach
        QStringList items = current.toStringList();
        const QStringList given = DecodeLocalList(value);
        // The list keeps its length: A, B, C given X, Y becomes X, Y, C, and surplus items are
        // ignored.
        for (qsizetype i = 0; i < qMin(items.size(), given.size()); ++i)
            items[i] = given[i];
        next = items;
    }
    // Qt refuses a read-only property or a value it cannot convert. The exception also ends the
    // caller's loop, so later lines are not applied.
    if (!target.object->setProperty(target.property.constData(), next))
        throw EQLocalError(path + QStringLiteral(":\n") + QStringLiteral("The property cannot be set"));
    if (fromSource && OnPropertyLocalized)
        OnPropertyLocalized(this, path, value);
}

QString TQFormLocalizer::sectionName()
{
    QString section = m_form->objectName();
    // This event fires whenever a section name is needed: in Localize, in Save and once per
    // language in CleanUp.
    if (OnBeforeLocalize)
        OnBeforeLocalize(this, section);
    return section;
}

void TQFormLocalizer::applyLanguageSettings()
{
    const bool rightToLeft = SelectedLanguage() >= 0 && Source()->LanguageSettings().BiDiMode() != bdLeftToRight;
    const Qt::LayoutDirection direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    m_form->setLayoutDirection(direction);
    // Each widget is set as well, because one whose direction was set explicitly no longer follows
    // its parent.
    for (QWidget* widget : m_form->findChildren<QWidget*>())
        widget->setLayoutDirection(direction);
}

void TQFormLocalizer::Localize()
{
    applyLanguageSettings();
    if (SelectedLanguage() < 0) { // the designed texts
        QStringList paths;
        for (const QString& line : Originals)
            paths << line.section(u'=', 0, 0);
        restore(paths);
        Originals.clear();
        // The next language captures anew and so picks up texts the program changed in between.
        m_captured = false;
        return;
    }
    // Captured only on the way from the designed texts to a language; between two languages the
    // form shows translated texts, which must not be taken for originals.
    if (!m_captured) {
        Originals.clear();
        capture(m_propNames);
        m_captured = true;
    }
    TQCustomLanguageSource* source = Source();
    const QString previous = source->CurrentSection();
    source->SelectSection(sectionName());
    const QStringList lines = source->ReadSection();
    source->SelectSection(previous);

    QStringList named;
    for (const QString& line : lines)
        named << line.section(u'=', 0, 0).trimmed();
    QStringList unnamed;
    for (const QString& line : Originals)
        if (!named.contains(line.section(u'=', 0, 0)))
            unnamed << line.section(u'=', 0, 0);
    // If the former language translated "Button1.Hint" and this one has no line for it, the old
    // translation would stay on screen. Restoring comes before applying, so where a dependency
    // makes two paths share a property, the source's text wins.
    restore(unnamed);

    for (const QString& line : lines) {
        const QString path = line.section(u'=', 0, 0).trimmed();
        const QString property = path.section(u'.', -1);
        const Target target = resolve(path);
        // A property outside m_propNames is still applied when it has a dependency.
        if (!target.object || isExcluded(target.object, path) || !(m_propNames.contains(property) || !DependencyOf(property).isEmpty()))
            continue;
        apply(path, line.section(u'=', 1), true);
    }
}

void TQFormLocalizer::SetPropNames(const QStringList& names)
{
    // Going from Caption, Hint to Caption, Text, the Hint values return to the designed ones and
    // leave Originals, and the Text values are captured. Joining names get their translation only
    // at the next Localize.
    if (SelectedLanguage() >= 0 && m_captured) {
        QStringList leaving, joining;
        for (const QString& name : m_propNames)
            if (!names.contains(name))
                leaving << name;
        for (const QString& name : names)
            if (!m_propNames.contains(name))
                joining << name;
        QStringList paths;
        for (const QString& line : Originals)
            if (leaving.contains(line.section(u'=', 0, 0).section(u'.', -1)))
                paths << line.section(u'=', 0, 0);
        restore(paths);
        Originals.removeIf([&paths](const QString& line) { return paths.contains(line.section(u'=', 0, 0)); });
        capture(joining);
    }
    // Replaced last, as the comparison above needs the old list.
    m_propNames = names;
}

void TQFormLocalizer::Save()
{
    if (SelectedLanguage() < 0)
        return;
    TQCustomLanguageSource* source = Source();
    const QString previous = source->CurrentSection();
    source->SelectSection(sectionName());
    if (ClearBeforeSave)
        source->EraseSection();
    for (auto [path, value] : collect(m_propNames)) {
        bool allow = true;
        if (OnPropertySaving)
            OnPropertySaving(this, path, value, allow);
        // Skips only this property; the rest are still written.
        if (!allow)
            continue;
        source->WriteValue(path, value);
        if (OnPropertySaved)
            OnPropertySaved(this, path, value);
    }
    source->SelectSection(previous);
}

void TQFormLocalizer::CleanUp()
{
    TQCustomLanguageSource* source = Source();
    if (!source)
        return;
    // The loop selects each language in turn, so the user's choice is put back at the end.
    const int selected = source->LanguageIndex();
    for (int language = 0; language < source->Languages.size(); ++language) {
        source->SetLanguageIndex(language);
        const QString previous = source->CurrentSection();
        source->SelectSection(sectionName());
        QStringList kept;
        for (const QString& line : source->ReadSection()) {
            const QString path = line.section(u'=', 0, 0).trimmed();
            const Target target = resolve(path);
            // m_propNames is not consulted: a line stays as long as its object and property exist
            // and are not excluded.
            if (target.object && !isExcluded(target.object, path))
                kept << line;
        }
        // The section is rewritten whole from the kept lines, in their old order.
        source->EraseSection();
        source->WriteSection(kept);
        source->SelectSection(previous);
    }
    source->SetLanguageIndex(selected);
}

} // namespace maker
