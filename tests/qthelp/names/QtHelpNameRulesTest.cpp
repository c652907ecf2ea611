// Which namespaces and virtual folders qhelpgenerator takes: the rules the run
// checks before it extracts anything, and the real generator agreeing with them.

#include "qthelp/names/QtHelpNameRules.h"
#include "qthelp/project/HelpProject.h"
#include "qthelp/output/QtHelpProjectWriter.h"

#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// The tests only check that the reported problem contains this text, so a fragment of the rule is
// enough.
struct Case {
    QString value;
    QString problem; // empty: the generator takes it; otherwise a part of the rule named
};

// These cases are shared by the rule test and the real-generator test, so each value is checked
// against both. A part of 63 characters is taken, and one of 64 is refused.
const QList<Case>& namespaceCases()
{
    static const QList<Case> cases = {
        {u8("a_b"), {}},
        {u8("1abc"), {}},
        {u8("a.b-c"), {}},
        {u8("ABC.Def"), {}},
        {u8("a."), {}},
        {u8("a--b"), {}},
        {u8("127.0.0.1"), {}},
        {u8("1.2.3.4.5"), {}},
        {QString(63, u'a') + u8(".b"), {}},
        {QString(), u8("it is empty")},
        {u8(".NET.Framework"), u8("it begins with \".\"")},
        {u8("a..b"), u8("it holds \"..\"")},
        {u8("a b"), u8("it holds \" \" (allowed are ASCII letters")},
        {u8("-a"), u8("its part \"-a\" begins or ends with \"-\"")},
        {u8("x.a-"), u8("its part \"a-\" begins or ends with \"-\"")},
        {u8("a#b"), u8("it holds \"#\"")},
        {u8("a/b"), u8("it holds \"/\"")},
        {u8("a\tb"), u8("it holds U+0009")},
        {u8("Überblick"), u8("it holds \"Ü\"")},
        {u8("x.") + QString(64, u'a'), u8("has more than 63 characters")},
        // QUrl reads these as IPv4 addresses or IDNA names, and the generator
        // wants the namespace back as it was.
        {u8("1.0"), u8("it reads as the host \"1.0.0.0\"")},
        {u8("2024"), u8("it reads as the host \"0.0.7.232\"")},
        {u8("0x10"), u8("it reads as the host")},
        {u8("xn--bcher-kva.de"), u8("it reads as the host \"bücher.de\"")},
    };
    return cases;
}

// Unlike namespaces, folders may hold blanks and non-ASCII letters. Refused are the URL characters
// listed in the error line and any control character.
const QList<Case>& virtualFolderCases()
{
    static const QList<Case> cases = {
        {u8("doc"), {}},
        {u8("a b"), {}},
        {u8("été"), {}},
        {u8("a-b_c.d~e!f"), {}},
        {QString(), u8("it is empty")},
        {u8("a/b"), u8("it holds \"/\"")},
        {u8("doc#1"), u8("it holds \"#\"")},
        {u8("a%b"), u8("it holds \"%\"")},
        {u8("why?"), u8("it holds \"?\"")},
        {u8("a\\b"), u8("it holds \"\\\"")},
        {u8("a{b}"), u8("it holds \"{\"")},
        {u8("doc\t"), u8("it holds U+0009")},
    };
    return cases;
}

// Whether the real generator builds a help file with this namespace and folder.
bool generatorTakes(const QString& nameSpace, const QString& virtualFolder, QString* output)
{
    // Each call gets a fresh folder, removed when the call ends, so runs never see each other's
    // outputs.
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("page.htm")), "<html><body>page</body></html>");
    HelpProject project(QtHelpProjectHead{nameSpace, virtualFolder, QString(), {}}, HelpNames());
    project.addFile(QStringLiteral("page.htm"));
    const QString qhp = dir.filePath(QStringLiteral("p.qhp"));
    // If the project cannot be saved, the generator is not run.
    if (!SaveQtHelpProject(project, qhp))
        return false;
    const TarvelRunner::Result r = TarvelRunner().runProgram(
        qhelpgeneratorPath(), {qhp, QStringLiteral("-o"), dir.filePath(QStringLiteral("p.qch"))});
    *output = QString::fromUtf8(r.out + r.err).trimmed();
    return r.exitCode == 0;
}

} // namespace

TEST(QtHelpNameRules, NamespacesAndTheRuleTheyBreak)
{
    // A value meant to be taken must give an empty problem. One meant to be refused must name the
    // expected part of the rule.
    for (const Case& c : namespaceCases()) {
        const QString problem = NamespaceProblem(c.value);
        if (c.problem.isEmpty())
            EXPECT_EQ(problem, QString()) << c.value.toStdString();
        else
            EXPECT_TRUE(problem.contains(c.problem)) << c.value.toStdString() << ": " << problem.toStdString();
    }
}

TEST(QtHelpNameRules, VirtualFoldersAndTheRuleTheyBreak)
{
    for (const Case& c : virtualFolderCases()) {
        const QString problem = VirtualFolderProblem(c.value);
        if (c.problem.isEmpty())
            EXPECT_EQ(problem, QString()) << c.value.toStdString();
        else
            EXPECT_TRUE(problem.contains(c.problem)) << c.value.toStdString() << ": " << problem.toStdString();
    }
}

TEST(QtHelpNameRules, TheErrorLineNamesTheValueAndTheRule)
{
    // Empty when both names are fine. Otherwise one sentence names the kind of name, the value,
    // what it breaks and the rule in parentheses.
    EXPECT_EQ(HelpNamesErrorLine(u8("org.example"), u8("doc")), QString());
    EXPECT_EQ(HelpNamesErrorLine(u8("a..b"), u8("doc")),
              u8("The namespace \"a..b\" is not one qhelpgenerator takes (a host name that reads as itself): "
                 "it holds \"..\" (parts between dots may not be empty)."));
    EXPECT_EQ(HelpNamesErrorLine(u8("org.example"), u8("doc#1")),
              u8("The virtual folder \"doc#1\" is not one qhelpgenerator takes (a name that reads as itself in a "
                 "URL): it holds \"#\" (a folder name may hold no control character and none of "
                 "/ \\ # % ? \" < > ^ ` { | })."));
    // When both names are bad, only the namespace is reported first.
    EXPECT_TRUE(HelpNamesErrorLine(u8("a b"), u8("a/b")).startsWith(u8("The namespace \"a b\"")))
        << "the namespace is named first";
}

TEST(QtHelpNameRules, TheRealGeneratorAgrees)
{
    TARVEL_NEED_GENERATOR();
    QString output;
    for (const Case& c : namespaceCases()) {
        // Each run varies one value and pairs it with a known-good one ("doc" here, "org.example"
        // below), so a refusal can be laid on that value.
        const bool takes = generatorTakes(c.value, QStringLiteral("doc"), &output);
        EXPECT_EQ(takes, c.problem.isEmpty())
            << "namespace \"" << c.value.toStdString() << "\": " << output.toStdString();
    }
    for (const Case& c : virtualFolderCases()) {
        const bool takes = generatorTakes(QStringLiteral("org.example"), c.value, &output);
        EXPECT_EQ(takes, c.problem.isEmpty())
            << "virtual folder \"" << c.value.toStdString() << "\": " << output.toStdString();
    }
}
