#pragma once
// One conversion of a .chm into a .qch, driven alike by the window and the batch
// entry; it reports through the run log and never touches widgets.

#include "qthelp/ConversionSettings.h"
#include "util/RunLog.h"

namespace tarvel {

class ConversionRun {
public:
    ConversionRun(ConversionSettings settings, RunLog& log);

    // The whole run, from the checks of the settings to the clean-up.
    void btnPublishClick();

    // 0 after success, 1 after an error line, otherwise the generator's exit code.
    int resultCode() const { return m_resultCode; }

private:
    ConversionSettings m_settings;
    RunLog& m_log;
    int m_resultCode = 0;
};

} // namespace tarvel
