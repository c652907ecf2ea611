// The table of output formats: a new format is a row here and its target's file.

#include "qthelp/output/ExtractedFolder.h"
#include "qthelp/output/OutputTarget.h"
#include "util/Paths.h"

#include <array>

namespace tarvel {

// Each in the file of its target.
std::unique_ptr<OutputTarget> MakeQchWriterTarget(const OutputPlace& place, OutputHost& host);
std::unique_ptr<OutputTarget> MakeGeneratorTarget(const OutputPlace& place, OutputHost& host);
std::unique_ptr<OutputTarget> MakeDocsetTarget(const OutputPlace& place, OutputHost& host);

namespace {

constexpr std::array kFormats = {
    // kind, extension, word, title, shape, extracts files, needs the generator, stage of the files,
    // styles inline, qthelp:// links, pages declare UTF-8, target
    OutputFormat{OutputKind::QchByWriter, ".qch", "qch", "Qt help file", OutputShape::File, false, false,
                 RunStage::Writing, true, true, false, &MakeQchWriterTarget},
    OutputFormat{OutputKind::QchByGenerator, ".qch", "qch", "Qt help file", OutputShape::File, true, true,
                 RunStage::Extracting, true, true, false, &MakeGeneratorTarget},
    OutputFormat{OutputKind::Docset, ".docset", "docset", "Zeal docset", OutputShape::Folder, false, false,
                 RunStage::Writing, false, false, true, &MakeDocsetTarget},
};

} // namespace

std::span<const OutputFormat> OutputFormats()
{
    return kFormats;
}

const OutputFormat& OutputFormatOf(OutputKind kind)
{
    for (const OutputFormat& format : kFormats)
        if (format.kind == kind)
            return format;
    return kFormats.front();
}

std::vector<const OutputFormat*> OutputFormatsForPath(const QString& path)
{
    const QString extension = LowerAscii(ExtractFileExt(path));
    std::vector<const OutputFormat*> formats;
    for (const OutputFormat& format : kFormats)
        if (extension == QLatin1String(format.extension))
            formats.push_back(&format);
    return formats;
}

QString OutputExtensionsText()
{
    QStringList extensions;
    for (const OutputFormat& format : kFormats)
        if (!extensions.contains(QLatin1String(format.extension)))
            extensions << QLatin1String(format.extension);
    return extensions.join(QStringLiteral(" or "));
}

QString OutputWrittenLine(const QString& what, const OutputCounts& counts)
{
    return QStringLiteral("%1 written: %2 files, %3 contents entries, %4 keywords")
        .arg(what)
        .arg(counts.files)
        .arg(counts.contents)
        .arg(counts.keywords);
}

std::unique_ptr<OutputTarget> MakeTarget(const OutputChoice& choice, const OutputPlace& place, OutputHost& host)
{
    std::unique_ptr<OutputTarget> target = choice.format().make(place, host);
    // A format that extracts the files keeps its own folder.
    if (choice.keepFiles && !choice.format().extractsFiles)
        target = KeepFilesBeside(std::move(target), place, host);
    return target;
}

} // namespace tarvel
