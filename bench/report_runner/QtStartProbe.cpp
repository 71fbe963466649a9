// The floor under the runner's start: a program that only loads Qt Widgets and Print Support and
// makes its application object, as the runner does, then ends.
#include <QApplication>
#include <QPrinterInfo>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return QPrinterInfo::availablePrinterNames().size() >= 0 ? 1 : 0;
}
