/*
 * Turns a parsed shelf command line into a plan before anything is written. Each help gets an
 * output path in the output folder and settings from its own configuration, and any Qt help
 * options that were given override those settings. Each help that opens also gets its stored
 * names. ShelfFilesProblem checks the log and the output folders against the helps and outputs.
 * ShelfCollisions finds outputs or namespaces that two members would share, and linksFor gives
 * each run the names and namespaces of the other members.
 */
#include "app/ShelfPlan.h"

#include "app/BatchCommandLine.h"
#include "app/BatchOptions.h"
#include "app/HelpConfiguration.h"
#include "chm/CHMReader.h"
#include "qthelp/collection/CollectionProject.h"
#include "util/LogQuote.h"
#include "util/Paths.h"

#include <QDir>
#include <QHash>

namespace tarvel {

// The folder path is joined with the help's base name and the extension of ShelfOutputFormat. The
// name therefore has to agree with the format that the run later picks from it.
QString ShelfOutputPath(const ShelfCommandLine& commandLine, const QString& help)
{
    // Named as the format of output that the command line chooses names its
    // outputs; the name then chooses that format for the help's run.
    return QDir(commandLine.outputFolder)
        .filePath(ExtractFileBaseName(help) + QLatin1String(ShelfOutputFormat(commandLine).extension));
}

QStringList ShelfOutputs(const ShelfCommandLine& commandLine)
{
    QStringList outputs;
    for (const QString& help : commandLine.helps)
        outputs << ShelfOutputPath(commandLine, help);
    // A collection adds two paths, the .qhc and its project, so the log check covers them as well.
    if (!commandLine.collection.isEmpty())
        outputs << commandLine.collection << CollectionProjectPath(commandLine.collection);
    return outputs;
}

QString ShelfFilesProblem(const ShelfCommandLine& commandLine)
{
    const QStringList outputs = ShelfOutputs(commandLine);
    // The log is checked first against the helps and all outputs, and its problem is returned
    // before any folder problem.
    if (const QString problem = LogFileProblem(commandLine.logFile, commandLine.helps, outputs); !problem.isEmpty())
        return problem;
    // Only folder-shaped outputs can hold a help file or the log, so a file-shaped format needs no
    // further check.
    if (ShelfOutputFormat(commandLine).shape != OutputShape::Folder)
        return QString();
    for (const QString& help : commandLine.helps)
        if (const QString problem =
                FolderOutputProblem(ShelfOutputPath(commandLine, help), commandLine.helps, commandLine.logFile);
            !problem.isEmpty())
            return problem;
    return QString();
}

ShelfPlan PlanShelf(const ShelfCommandLine& commandLine, const QString& generator)
{
    ShelfPlan plan;
    for (const QString& help : commandLine.helps) {
        ShelfMember member;
        member.name = ExtractFileName(help);
        ConversionSettings& s = member.settings;
        s.edCHM = help;
        s.EdQCH = ShelfOutputPath(commandLine, help);
        s.EdQtHelpGenerator = generator;
        s.cbCreateInlineCSS = commandLine.rewrite;
        s.cbUseQhelpgenerator = commandLine.generator;
        s.cbMergeHelpFiles = commandLine.merge;
        // A help with a problem is still planned, with no settings read from its file and no
        // names. It keeps its place in the command line's order and fails in its own run.
        member.problem = HelpFileProblem(help);
        if (member.problem.isEmpty()) {
            // Opened here for its settings and names, and again by its run: a
            // shelf of hundreds of helps keeps none of them open meanwhile.
            TCHMReader reader;
            const bool opened = reader.OpenFile(help);
            // The configuration is applied whether or not the open succeeded; only the names
            // depend on it.
            ApplyHelpConfiguration(reader, s);
            if (opened) {
                // The names are held as const and shared with every other member's links through
                // linksFor, so they are read once per help.
                auto names = std::make_shared<HelpNames>(commandLine.rewrite);
                names->setFileList(reader.Files());
                member.names = std::move(names);
            }
        }
        // A single help takes the Qt help options as a lone conversion does.
        const auto given = [&](BatchOptionId option) {
            return commandLine.givenQtHelpOptions.contains(BatchOptionOf(option).name);
        };
        if (given(BatchOptionId::Namespace))
            s.edNamespace = commandLine.nameSpace;
        if (given(BatchOptionId::VirtualFolder))
            s.edVirtualFolder = commandLine.virtualFolder;
        if (given(BatchOptionId::CustomFilter))
            s.edCustomFilterName = commandLine.customFilter;
        if (given(BatchOptionId::CustomFilterAttributes))
            s.edCustomFilterAttributes = commandLine.customFilterAttributes;
        plan.members.push_back(std::move(member));
    }
    // Collisions are computed over the finished list, so each member is compared with all the
    // members before it.
    plan.collisions = ShelfCollisions(plan.members);
    return plan;
}

QStringList ShelfCollisions(const std::vector<ShelfMember>& members)
{
    QStringList lines;
    // Each hash maps a key to the index of the first member that claimed it. The message names
    // that first member beside the later one.
    QHash<QString, size_t> outputs;
    QHash<QString, size_t> namespaces;
    for (size_t i = 0; i < members.size(); ++i) {
        const ShelfMember& m = members[i];
        // Outputs are compared in lower-cased ASCII: "/out/Alpha.qch" and "/out/ALPHA.qch"
        // collide.
        const QString output = LowerAscii(m.settings.EdQCH);
        if (const auto it = outputs.constFind(output); it != outputs.cend()) {
            lines << QStringLiteral("Help files \"%1\" and \"%2\" would both be written to \"%3\"")
                         .arg(QuoteForLog(members[it.value()].settings.edCHM), QuoteForLog(m.settings.edCHM),
                              QuoteForLog(m.settings.EdQCH));
            // A member whose output already collides is not checked for its namespace as well, so
            // it yields at most one line.
            continue;
        }
        outputs.insert(output, i);
        // Only a help that opened has a namespace of its own; one that does not
        // fails in its run.
        if (!m.names)
            continue;
        // Namespaces are compared exactly, case included. Three members with the same namespace
        // give two lines, and each names the first member.
        if (const auto it = namespaces.constFind(m.settings.edNamespace); it != namespaces.cend()) {
            // Qt Assistant knows a help by its namespace; a docset's name in
            // Zeal is made from it (and the title).
            const bool assistant = OutputChoiceOf(m.settings).format().qthelpLinks;
            lines << QStringLiteral("Help files \"%1\" and \"%2\" have the same namespace \"%3\"%4; give each its "
                                    "own in its qthelp.config.txt")
                         .arg(QuoteForLog(members[it.value()].settings.edCHM), QuoteForLog(m.settings.edCHM),
                              QuoteForLog(m.settings.edNamespace),
                              assistant ? QStringLiteral(": Qt Assistant takes only one of them") : QString());
            continue;
        }
        namespaces.insert(m.settings.edNamespace, i);
    }
    return lines;
}

std::vector<ShelfHelp> ShelfPlan::linksFor(size_t index) const
{
    std::vector<ShelfHelp> links;
    for (size_t i = 0; i < members.size(); ++i) {
        const ShelfMember& m = members[i];
        // The member itself and members that did not open are skipped. With four members, index 1
        // and member 3 unopened, the result holds members 0 and 2, in that order.
        if (i == index || !m.names)
            continue;
        links.push_back({m.name, m.settings.edNamespace, m.settings.edVirtualFolder, m.names});
    }
    return links;
}

} // namespace tarvel
