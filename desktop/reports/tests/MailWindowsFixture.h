#pragma once
// The billing company database with the main window (no first paint) whose actions open the
// e-mail set-up windows; the settings folder is a temporary folder of the test.
#include "../../billing/tests/BillingFixture.h"

#include "desktop/core/ActionRegistry.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/MailQueue.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/reports/views/MailWindows.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

class MailWindows : public BillingFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        QDir().mkpath(home.filePath("ZYN Tolvan/ZYN719"));
        BillingFixture::SetUp();
        // A workstation whose system settings window saved the company's PDF folder.
        desktop::AddMailFolder(desktop::SettingsFileName(), desktop::GetPDFFolder());
        desktop::RegisterMailWindows();
        desk = std::make_unique<desktop::TfrmDesktop>();
        desk->resize(1200, 760);
        desk->EnableActions(true);
    }
    void TearDown() override { desk.reset(); }

    // The child window an action opens, by its component name.
    template <class W>
    W* openChild(const QString& action)
    {
        QAction* a = desk->Action(action);
        EXPECT_NE(a, nullptr) << action.toStdString();
        if (!a)
            return nullptr;
        a->trigger();
        const QString childName = desktop::FindAction(action)->childName;
        for (QMdiSubWindow* sub : desk->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName().compare(childName, Qt::CaseInsensitive) == 0)
                return qobject_cast<W*>(sub->widget());
        return nullptr;
    }

    // Saves what the widget shows into the test output folder.
    static void screenshot(QWidget* w, const QString& name)
    {
        const QString folder = QDir::currentPath() + "/screenshots";
        QDir().mkpath(folder);
        EXPECT_TRUE(w->grab().save(folder + "/" + name + ".png")) << name.toStdString();
    }

    // Whether a subwindow of the main window still shows the widget.
    bool shownInDesktop(QWidget* w) const
    {
        for (QMdiSubWindow* sub : desk->mdiArea()->subWindowList())
            if (sub->widget() == w)
                return true;
        return false;
    }

    QTemporaryDir home;
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    std::unique_ptr<desktop::TfrmDesktop> desk;
};
