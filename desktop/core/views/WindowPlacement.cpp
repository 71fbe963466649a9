#include "desktop/core/views/WindowPlacement.h"

#include "desktop/core/CoreSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ChildWindow.h"

#include <QRect>
#include <QWidget>
#include <exception>

namespace desktop {

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kState = QStringLiteral("WindowState");

// A window may keep its place under a section of its own (property "placementSection").
QString sectionOf(const QWidget* window)
{
    const QString own = window->property("placementSection").toString();
    return own.isEmpty() ? window->objectName() : own;
}

} // namespace

bool RestorePlacement(QWidget* window)
{
    const platform::ini::IniFile ini(GetDesktopSettingsFile());
    const QString section = sectionOf(window);
    if (!ini.ValueExists(section, kLeft))
        return false;
    QWidget* frame = platform::ui::ChildFrame(window);
    // The kept place is that of the window in normal state. A frame the main window shows maximised
    // (as it shows every window while one is) keeps filling the work area.
    if (!frame->isMaximized() && !frame->isMinimized()) {
        QRect place(ini.ReadInteger(section, kLeft, frame->x()), ini.ReadInteger(section, kTop, frame->y()),
                    ini.ReadInteger(section, kWidth, frame->width()), ini.ReadInteger(section, kHeight, frame->height()));
        if (frame->minimumSize() == frame->maximumSize()) // a fixed frame keeps its size
            place.setSize(frame->size());
        else
            place.setSize(place.size().expandedTo(frame->minimumSizeHint()));
        frame->setGeometry(platform::ui::WithinWorkArea(place, platform::ui::WorkArea(frame)));
    }
    switch (ini.ReadInteger(section, kState, 0)) {
    case 1:
        frame->showMinimized();
        break;
    case 2:
        frame->showMaximized();
        break;
    default:
        break;
    }
    return true;
}

void PlaceOnFirstShow(QWidget* window, bool* placed, int top)
{
    if (*placed)
        return;
    if (RestorePlacement(window))
        *placed = true;
    else
        platform::ui::PlaceAtTop(window, placed, top);
}

void SavePlacement(QWidget* window)
{
    QWidget* frame = platform::ui::ChildFrame(window);
    const QRect place = frame->isMaximized() || frame->isMinimized() ? frame->normalGeometry() : frame->geometry();
    try {
        platform::ini::IniFile ini(GetDesktopSettingsFile());
        const QString section = sectionOf(window);
        ini.WriteInteger(section, kLeft, place.x());
        ini.WriteInteger(section, kTop, place.y());
        ini.WriteInteger(section, kWidth, place.width());
        ini.WriteInteger(section, kHeight, place.height());
        ini.WriteInteger(section, kState, frame->isMinimized() ? 1 : frame->isMaximized() ? 2 : 0);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // Safe to drop: the place is a convenience; a read-only settings folder keeps the last one.
    }
}

} // namespace desktop
