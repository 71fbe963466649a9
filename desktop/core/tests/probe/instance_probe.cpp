// Stands in for a program start in the single-instance tests: prints "admitted" and waits, printing
// "raised" whenever a later start knocks; or prints "refused" and ends with 0.
#include "desktop/core/checkprevious.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (desktop::CheckPreviousInstance(
            [] {
                std::puts("raised");
                std::fflush(stdout);
            },
            path)) {
        std::puts("refused");
        return 0;
    }
    std::puts("admitted");
    std::fflush(stdout);
    const int rc = QCoreApplication::exec();
    desktop::ReleaseInstance();
    return rc;
}
