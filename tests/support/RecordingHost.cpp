/*
 * Records what a run reports into public lists and answers its questions from preset limits.
 * ReportError and progress append unless quiet, though error lines are always kept. mayGoOn counts
 * questions per stage and may sleep or call onQuestion before answering. The query helpers read
 * the recorded lines back.
 */
#include "support/RecordingHost.h"

#include <QThread>

#include <algorithm>
#include <cstdio>

namespace tarvel::test {

void RecordingHost::ReportError(const QString& line, bool isError)
{
    if (isError && echoErrors)
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (isError || !quiet)
        lines.append({line, isError});
}

bool RecordingHost::mayGoOn(RunStage stage)
{
    const bool generating = stage == RunStage::Generating;
    // Generating has its own counter, and every other stage shares the files' counter.
    const int asked = generating ? ++m_askedGenerating : ++m_askedFiles;
    if (!quiet)
        questions << stage;
    if (msPerQuestion > 0)
        QThread::msleep(static_cast<unsigned long>(msPerQuestion));
    if (onQuestion)
        onQuestion(stage);
    // Yes while the count stays within the limit: allowedFiles 2 answers yes, yes, then no from
    // the third question on, and the count keeps rising after a no.
    return asked <= (generating ? allowedGenerating : allowedFiles);
}

void RecordingHost::progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal)
{
    if (!quiet)
        progressCalls.append({stage, filesDone, filesTotal, bytesDone, bytesTotal});
}

void RecordingHost::clearLog()
{
    lines.clear();
    // clears keeps counting, so tests can see that the log was emptied even though lines is now
    // empty.
    ++clears;
}

void RecordingHost::startAssistant(const QString& assistant, const QStringList& arguments)
{
    // Each start is stored as one list, with the program first.
    assistants << (QStringList(assistant) + arguments);
}

QStringList RecordingHost::errorLines() const
{
    QStringList out;
    for (const Line& l : lines)
        if (l.isError)
            out << l.text;
    return out;
}

bool RecordingHost::hasLine(const QString& text) const
{
    return std::any_of(lines.cbegin(), lines.cend(), [&](const Line& l) { return l.text == text; });
}

QStringList RecordingHost::texts() const
{
    QStringList out;
    for (const Line& l : lines)
        out << (l.isError ? QStringLiteral("E: ") : QString()) + l.text;
    return out;
}

std::string RecordingHost::transcript() const
{
    return texts().join(u'\n').toStdString();
}

} // namespace tarvel::test
