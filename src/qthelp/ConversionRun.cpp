#include "qthelp/ConversionRun.h"

namespace tarvel {

ConversionRun::ConversionRun(ConversionSettings settings, RunLog& log)
    : m_settings(std::move(settings)), m_log(log)
{
}

void ConversionRun::btnPublishClick()
{
    m_log.startRun();
    m_resultCode = 0;
    if (!m_settings.LogFileName.isEmpty() && !m_log.openLogFile(m_settings.LogFileName))
        m_settings.LogFileName.clear();

    // The conversion itself is not built yet: report the settings and fail.
    m_log.ReportError(QStringLiteral("source = ") + m_settings.edCHM, false);
    m_log.ReportError(QStringLiteral("output = ") + m_settings.EdQCH, false);
    m_log.ReportError(QStringLiteral("namespace = ") + m_settings.edNamespace, false);
    m_log.ReportError(QStringLiteral("virtual folder = ") + m_settings.edVirtualFolder, false);
    m_log.ReportError(QStringLiteral("custom filter = ") + m_settings.edCustomFilterName, false);
    m_log.ReportError(QStringLiteral("filter attributes = ") + m_settings.edCustomFilterAttributes, false);
    m_log.ReportError(QStringLiteral("rewrite pages = ") + QString::fromLatin1(m_settings.cbCreateInlineCSS ? "yes" : "no"), false);
    m_log.ReportError(QStringLiteral("The conversion is not available in this build."), true);
    m_resultCode = 1;
}

} // namespace tarvel
