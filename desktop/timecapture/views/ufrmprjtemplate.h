#pragma once
#include "desktop/timecapture/views/ufrmProjects.h"

namespace desktop {

// "Project Template Information ": the project window that the main window switches into template mode.
class TfrmPrjTemplate : public TfrmProjects {
    Q_OBJECT
public:
    explicit TfrmPrjTemplate(QWidget* parent = nullptr);
};

} // namespace desktop
