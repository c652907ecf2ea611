// The table of output formats: a new format is a row here and its target's file.

#include "qthelp/output/ExtractedFolder.h"
#include "qthelp/output/OutputTarget.h"
#include "util/Paths.h"

#include <array>

namespace tarvel {

// Each in the file of its target.
std::unique_ptr<OutputTarget> MakeQchWriterTarget(const OutputPlace& place, OutputHost& host);
std::unique_ptr<OutputTarget> MakeGeneratorTarget(const OutputPlace& place, OutputHost& host);

namespace {

constexpr std::array kFormats = {
    // kind, extension, shape, extracts files, needs the generator, stage of the files, target
    OutputFormat{OutputKind::QchByWriter, ".qch", OutputShape::File, false, false, RunStage::Writing,
                 &MakeQchWriterTarget},
    OutputFormat{OutputKind::QchByGenerator, ".qch", OutputShape::File, true, true, RunStage::Extracting,
                 &MakeGeneratorTarget},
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

std::unique_ptr<OutputTarget> MakeTarget(const OutputChoice& choice, const OutputPlace& place, OutputHost& host)
{
    std::unique_ptr<OutputTarget> target = choice.format().make(place, host);
    // A format that extracts the files keeps its own folder.
    if (choice.keepFiles && !choice.format().extractsFiles)
        target = KeepFilesBeside(std::move(target), place, host);
    return target;
}

} // namespace tarvel
