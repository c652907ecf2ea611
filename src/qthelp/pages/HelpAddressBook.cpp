#include "qthelp/pages/HelpAddressBook.h"

#include "qthelp/pages/PageReferences.h"

#include <algorithm>

namespace tarvel {

namespace {

// The file name of a help file as an address writes it, folders dropped.
QString fileNameOf(const QString& helpFile)
{
    const qsizetype cut = std::max(helpFile.lastIndexOf(u'/'), helpFile.lastIndexOf(u'\\'));
    return helpFile.mid(cut + 1);
}

// A path of a help ("/" between levels) spelt as the help stores it, where it
// names a stored file; else with the help's case rule. A path written with
// escapes keeps them, and only its case follows the rule.
QString spelt(const HelpNames* names, const QString& path)
{
    if (!names)
        return path;
    if (!path.contains(u'%')) {
        const QString stored = names->listedFile(path);
        if (!stored.isEmpty())
            return stored;
    }
    return names->ApplyFileNameCase(path);
}

} // namespace

HelpAddressBook::HelpAddressBook() : m_tally(std::make_shared<Tally>())
{
}

HelpAddressBook::HelpAddressBook(const QString& helpFileName) : HelpAddressBook()
{
    m_own.fileName = helpFileName;
}

void HelpAddressBook::add(Help help)
{
    const QString key = help.fileName.toCaseFolded();
    if (!m_byName.contains(key))
        m_byName.insert(key, m_others.size());
    m_others.push_back(std::move(help));
}

void HelpAddressBook::addSameFile(const QString& fileName, const QStringList& folder,
                                  std::shared_ptr<const HelpNames> names)
{
    add({fileName, folder, QString(), std::move(names)});
}

void HelpAddressBook::addOtherFile(const QString& fileName, const QString& nameSpace, const QString& virtualFolder,
                                   std::shared_ptr<const HelpNames> names)
{
    add({fileName, {}, QStringLiteral("qthelp://%1/%2/").arg(nameSpace, virtualFolder), std::move(names)});
}

const HelpAddressBook::Help* HelpAddressBook::find(const QString& fileName) const
{
    if (fileName.isEmpty())
        return nullptr;
    if (fileName.compare(m_own.fileName, Qt::CaseInsensitive) == 0)
        return &m_own;
    const auto it = m_byName.constFind(fileName.toCaseFolded());
    return it == m_byName.cend() ? nullptr : &m_others[it.value()];
}

QString HelpAddressBook::resolve(const QStringList& base, QStringView reference, bool* ownHelp) const
{
    if (ownHelp)
        *ownHelp = true;
    const HelpAddress a = ParseHelpAddress(reference);
    if (!a.isAddress || a.path.isEmpty())
        return QString();
    const Help* help = find(fileNameOf(a.helpFile));
    if (!help)
        return QString();
    QString out;
    if (help == &m_own) {
        // Both lie in the converted help's folder: relative as from its top.
        out = RelativeFromTop(base, a.path);
    } else if (help->qthelpPrefix.isEmpty()) {
        const QStringList target = help->folder + QStringList{spelt(help->names.get(), a.path)};
        out = RelativeFromTop(m_own.folder + base, target.join(u'/'));
    } else {
        out = help->qthelpPrefix + spelt(help->names.get(), a.path);
    }
    if (ownHelp)
        *ownHelp = help == &m_own;
    return out.isEmpty() ? QString() : out + a.rest;
}

void HelpAddressBook::countUnknown(QStringView reference) const
{
    const HelpAddress a = ParseHelpAddress(reference);
    const QString name = a.isAddress ? fileNameOf(a.helpFile) : QString();
    if (name.isEmpty())
        return;
    const std::lock_guard guard(m_tally->lock);
    for (auto& [known, count] : m_tally->counts) {
        if (known.compare(name, Qt::CaseInsensitive) == 0) {
            ++count;
            // Whichever thread comes first: the spelling shown is the same every run.
            if (name < known)
                known = name;
            return;
        }
    }
    m_tally->counts.emplace_back(name, 1);
}

std::vector<std::pair<QString, qint64>> HelpAddressBook::unknownHelps() const
{
    std::vector<std::pair<QString, qint64>> counts;
    {
        const std::lock_guard guard(m_tally->lock);
        counts = m_tally->counts;
    }
    // The pages are converted on several threads: the order met is not the same
    // from run to run, the order of the names is.
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        const int byCase = a.first.compare(b.first, Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : a.first < b.first;
    });
    return counts;
}

} // namespace tarvel
