/*
 * Starts Qt Assistant as a detached process that outlives the run, without waiting for it.
 */
#include "qthelp/run/RunHost.h"

#include <QProcess>

namespace tarvel {

void RunHost::startAssistant(const QString& assistant, const QStringList& arguments)
{
    QProcess::startDetached(assistant, arguments);
}

} // namespace tarvel
