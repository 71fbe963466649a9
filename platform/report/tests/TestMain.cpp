#include <QApplication>
#include <gtest/gtest.h>

// Layout measures fonts and the preview is a widget: the tests run inside an application
// (the offscreen platform under ctest).
int main(int argc, char** argv)
{
    // Test discovery runs the program without the ctest environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
