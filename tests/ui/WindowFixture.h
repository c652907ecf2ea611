#pragma once
// What the window tests share: one QApplication for the test program, and a
// window whose settings file, program folder and desktop are the test's own.

#include "support/ChmWriter.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarvel::test {

inline QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "tarvel_ui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // A window must never read or write the settings of the user who runs the tests.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // Qt's runtime folder, private to the test, not below a TMPDIR a test looks into.
        static QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // Nor touch the user's data folder, where a collection run deletes
        // Assistant's copy of a collection.
        static QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        // Nor the user's cache folder, where a help file is shown in Assistant from.
        static QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A help file of many small pages in a contents tree: a run over it takes long
// enough for the window to act while files are still being written.
inline QByteArray ManyPagesHelp(int pages)
{
    QList<ChmWriterFile> files{{"#SYSTEM", QByteArray("s")}};
    QByteArray contents = "<ul>";
    for (int i = 0; i < pages; ++i) {
        const QByteArray name = "p" + QByteArray::number(i) + ".htm";
        files.append({QString::fromLatin1(name), "<html><body><p>Page " + QByteArray::number(i)
                                                     + "</p><a href=\"p0.htm\">first</a></body></html>"});
        contents += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Page " + QByteArray::number(i)
                    + "\"><param name=\"Local\" value=\"" + name + "\"></object>";
    }
    files.append({QStringLiteral("toc.hhc"), contents + "</ul>"});
    return WriteChm(files);
}

// A window with recorded file choices, program starts, opened addresses and
// message boxes.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        ASSERT_TRUE(m_dir.isValid());
        settingsFile = m_dir.filePath(QStringLiteral("Tarvel.conf"));
        programFolder = m_dir.filePath(QStringLiteral("bin"));
    }

    WindowServices services()
    {
        WindowServices s;
        s.settingsFile = settingsFile;
        s.programFolder = programFolder;
        s.chooseFile = [this](QWidget*, const FileChoice& choice) {
            choices.push_back(choice);
            return nextChoice;
        };
        s.chooseFiles = [this](QWidget*, const FileChoice& choice) {
            choices.push_back(choice);
            if (!nextChoices.isEmpty())
                return nextChoices;
            return nextChoice.isEmpty() ? QStringList() : QStringList{nextChoice};
        };
        s.startProgram = [this](const QString& program, const QStringList& args) {
            started.push_back(QStringList{program} + args);
        };
        s.startAssistant = [this](const QString& program, const QStringList& args) {
            started.push_back(QStringList{program} + args);
            assistantRuns = true;
            return true;
        };
        s.tellAssistant = [this](const QStringList& commands) {
            if (!assistantRuns)
                return false;
            toldAssistant.push_back(commands);
            return true;
        };
        s.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return openUrlSucceeds;
        };
        s.showMessage = [this](QWidget*, const QString& text) { messages.push_back(text); };
        s.showInFileManager = [this](const QString& file) {
            shownInFileManager.push_back(file);
            return fileManagerFound;
        };
        s.ask = [this](QWidget*, const QString& question) {
            questions.push_back(question);
            return answerYes;
        };
        return s;
    }

    TFrmQTMain& window()
    {
        if (!m_window)
            m_window = std::make_unique<TFrmQTMain>(services());
        return *m_window;
    }
    // Ends the window as the program does at its end: the settings are written.
    void closeWindow() { m_window.reset(); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Clicks the button and, when that started a run, waits until the window
    // shows the run's end. False when it did not end in time.
    bool clickAndWait(QAbstractButton* button, int timeoutMs = 120000)
    {
        QSignalSpy ended(&window(), &TFrmQTMain::runFinished);
        button->click();
        if (window().isRunning() && ended.isEmpty())
            return ended.wait(timeoutMs);
        return true;
    }

    QString settingsFile;
    QString programFolder;
    QString nextChoice;                     // what the next file dialog answers ("" cancels)
    QStringList nextChoices;                // what a dialog of several files answers, when not empty
    std::vector<FileChoice> choices;        // what the dialogs were asked
    std::vector<QStringList> started;       // program and arguments
    bool assistantRuns = false;             // the Assistant started last still runs
    std::vector<QStringList> toldAssistant; // commands sent to it
    std::vector<QUrl> opened;
    bool openUrlSucceeds = true; // what opening an address answers
    QStringList messages;        // texts of the message boxes
    QStringList questions;       // questions asked
    bool answerYes = true;       // what they are answered
    QStringList shownInFileManager;
    bool fileManagerFound = true; // whether a file manager showed the file

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TFrmQTMain> m_window;
};

} // namespace tarvel::test
