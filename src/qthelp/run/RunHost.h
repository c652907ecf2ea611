#pragma once
// What a conversion or collection run asks of whoever drives it (the batch entry,
// the window): where its log lines go, whether it may go on, showing a kept
// folder, and for a collection a message for the user and Qt Assistant. The run
// never asks who drives it.

#include "qthelp/output/OutputHost.h"

#include <QString>
#include <QStringList>

namespace tarvel {

// What a conversion lost of a damaged help: files of it that could not be read,
// of all the files it was to write, and the contents entries, keywords and
// identifiers whose page is one of them. All 0 for a sound help.
struct ConversionLosses {
    qint64 filesUnread = 0;
    qint64 filesPlanned = 0;
    qint64 targetsLost = 0;
    bool any() const { return filesUnread > 0; }
};

class RunHost {
public:
    virtual ~RunHost() = default;

    // One line of the run's log; isError marks a failure of the run (the window
    // colours its log).
    virtual void ReportError(const QString& line, bool isError) = 0;

    // Asked before every file and again and again while the generator runs;
    // false stops the run, which then cleans up and ends. A window may keep
    // itself responsive here while files are written; while the generator runs
    // the run's own event loop does that, so the answer must come without pumping.
    virtual bool mayGoOn(RunStage stage) = 0;

    // How far the files are: files and bytes of the listed files written so far
    // (stage Writing or Extracting), of all of them; called before the first file
    // and after every file. With the generator then, once, stage Generating with
    // zeros: the generator runs, and its few steps cannot be counted. For a
    // window's progress bar; adds no log line.
    virtual void progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal)
    {
        Q_UNUSED(stage);
        Q_UNUSED(filesDone);
        Q_UNUSED(filesTotal);
        Q_UNUSED(bytesDone);
        Q_UNUSED(bytesTotal);
    }

    // A conversion that goes on to write its Qt help file although files of the
    // help could not be read says what it lost, once, before that (a window can
    // warn without reading the log). Its summary line is in the log as well.
    virtual void conversionLosses(const ConversionLosses& losses) { Q_UNUSED(losses); }

    // The run kept its temporary folder for the user to look into.
    virtual void showFolder(const QString& folder) = 0;

    // Lines go to this file from now on (a batch run's "-log"); false when it
    // cannot be created, and lines then go where they went before. The run calls
    // it at most once, before its first line.
    virtual bool openLogFile(const QString& path)
    {
        Q_UNUSED(path);
        return false;
    }

    // Empties the log (a collection run clears the generator's lines once it
    // succeeded).
    virtual void clearLog() {}

    // A message the user must see (a window shows a message box); without
    // anyone to show it to, it is an error line of the log.
    virtual void showMessage(const QString& text) { ReportError(text, true); }

    // Starts Qt Assistant with the arguments and does not wait for it; whether
    // it started is not reported. By default it is started as a process of its
    // own that outlives the run.
    virtual void startAssistant(const QString& assistant, const QStringList& arguments);
};

} // namespace tarvel
