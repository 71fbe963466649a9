#pragma once
#include <QApplication>
#include <memory>

namespace desktop_tests {

// A QApplication for a test that shows windows, unless the test program already runs one.
// Keep the result alive for the test's length.
inline std::unique_ptr<QApplication> EnsureWidgetApp()
{
    if (QCoreApplication::instance())
        return nullptr;
    static int argc = 1;
    static char name[] = "desktop_core_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace desktop_tests
