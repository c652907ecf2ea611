#include "qthelp/project/ContentsLoader.h"

#include "chm/CHMReader.h"
#include "qthelp/project/MergedHelps.h"
#include "util/Paths.h"

#include <exception>

namespace tarvel {

namespace {

// A topic's target with the "#" anchor (or, failing that, the text after ":")
// split off and put back after "#".
QString splitTarget(int type, const QString& local)
{
    if (type != kDataTopic && type != kDataOtherHelp)
        return local;
    qsizetype split = local.indexOf(u'#');
    if (split < 0)
        split = local.indexOf(u':');
    const QString target = split < 0 ? local : local.left(split);
    const QString anchor = split < 0 ? QString() : local.mid(split + 1);
    return anchor.isEmpty() ? target : target + u'#' + anchor;
}

// Where this help file's own "name.chm::" stands in a target: at its start or
// after a folder separator ("C:\help\name.chm::"), not inside a longer name
// ("other-name.chm::"); -1 when it does not.
qsizetype ownPrefixAt(const QString& target, const QString& ownPrefix)
{
    const QString lower = LowerAscii(target);
    for (qsizetype at = lower.indexOf(ownPrefix); at >= 0; at = lower.indexOf(ownPrefix, at + 1))
        if (at == 0 || lower[at - 1] == u'/' || lower[at - 1] == u'\\' || lower[at - 1] == u':')
            return at;
    return -1;
}

PVirtualNode newNode(TZvVTree& tree, PVirtualNode parent)
{
    const PVirtualNode node = tree.AddChild(parent);
    tree.ValidateNode(node);
    return node;
}

void loadFromSitemap(TZvVTree& tree, TCHMReader& chm, const QString& hhcName, MergedHelps* merged, QStringList* leftOut,
                     const std::function<bool()>& mayGoOn)
{
    const QString ownPrefix = LowerAscii(ExtractFileName(chm.Filename())) + QStringLiteral("::");
    MergedHelpFiles found;
    const bool readMerged = merged || !leftOut;
    const ContentsEntries entries = chm.GetContents(hhcName, readMerged, merged ? &found : nullptr, mayGoOn);
    if (merged)
        merged->take(std::move(found), chm.Files());

    // The target of an entry as the tree keeps it: the window name after ">",
    // a merged help's topics in its folder, this help file's own "name.chm::"
    // prefix removed.
    const auto targetOf = [&](QString local, const ContentsEntry& entry, int& type) {
        if (!entry.windowName.isEmpty())
            local += u'>' + chm.WideValue(entry.windowName);
        if (type == kDataTopic && local.isEmpty())
            type = kDataHeading;
        if (merged && (type == kDataTopic || type == kDataOtherHelp)) {
            const QString placed = merged->placeTarget(local);
            if (!placed.isNull()) {
                type = kDataTopic;
                return splitTarget(type, placed);
            }
        }
        const qsizetype own = ownPrefixAt(local, ownPrefix);
        if (own >= 0) {
            local = local.mid(own + ownPrefix.size() + 1);
            type = kDataTopic;
        }
        return splitTarget(type, local);
    };

    PVirtualNode previous = nullptr;
    for (const ContentsEntry& entry : entries) {
        int type = entry.type;
        const QString target = targetOf(entry.local, entry, type);

        // At most one level deeper than the line before.
        PVirtualNode parent = previous;
        while (parent && tree.GetNodeLevel(parent) >= entry.level)
            parent = parent->Parent() == tree.RootNode() ? nullptr : parent->Parent();
        const PVirtualNode node = newNode(tree, parent);
        if (leftOut && type == kDataMergedHelp && !leftOut->contains(target))
            *leftOut << target;
        TZvNodeData& data = *tree.GetNodeData(node);
        data.Text = entry.name;
        data.DataType = type;
        data.DataString = target;
        if (type == kDataTopic || type == kDataOtherHelp)
            data.Database = 0;
        if (!entry.localUtf8.isNull()) {
            int utf8Type = entry.type;
            data.Utf8DataString = targetOf(entry.localUtf8, entry, utf8Type);
        }
        previous = node;
    }
}

// Headings with nothing below them, web addresses and unexpanded merged files go;
// such a node with children stays as a heading. Children are visited first, so a
// heading whose children all went goes too.
void prune(TZvVTree& tree)
{
    PVirtualNode node = tree.GetLast();
    while (node) {
        const PVirtualNode previous = tree.GetPrevious(node);
        TZvNodeData& data = *tree.GetNodeData(node);
        if (data.DataType == kDataHeading || data.DataType == kDataWebAddress || data.DataType == kDataMergedHelp) {
            if (tree.HasChildren(node))
                data.DataType = kDataHeading;
            else
                tree.DeleteNode(node);
        }
        node = previous;
    }
}

void loadFromFileList(TZvVTree& tree, TCHMReader& chm)
{
    TStringList& files = chm.Files();
    files.Sort();
    for (const auto& entry : files.entries()) {
        const QString ext = LowerAscii(ExtractFileExt(entry.text, kChmDelims));
        if (ext != u".htm" && ext != u".html" && ext != u".xhtml")
            continue;
        const PVirtualNode node = newNode(tree, nullptr);
        TZvNodeData& data = *tree.GetNodeData(node);
        data.Text = ExtractFileName(entry.text, kChmDelims);
        data.DataType = kDataTopic;
        data.DataString = entry.text;
        data.Database = 0;
    }
}

} // namespace

QString GetHHCName(const TCHMReader& chm)
{
    const QString named = chm.WideValue(chm.BaseHHC());
    if (!named.isEmpty() && chm.Files().IndexOf(named) >= 0)
        return named;
    for (const auto& entry : chm.Files().entries())
        if (LowerAscii(ExtractFileExt(entry.text, kChmDelims)) == u".hhc")
            return entry.text;
    return QString();
}

void LoadTOCTree(TZvVTree& tree, TCHMReader& chm, MergedHelps* merged, QStringList* leftOut,
                 const std::function<bool()>& mayGoOn)
{
    const QString hhcName = GetHHCName(chm);
    if (hhcName.isEmpty()) {
        loadFromFileList(tree, chm);
        return;
    }
    try {
        loadFromSitemap(tree, chm, hhcName, merged, leftOut, mayGoOn);
        prune(tree);
    } catch (const std::exception&) {
        // A broken sitemap keeps the entries read so far.
    }
}

} // namespace tarvel
