/*
 * Turns the batch command line into settings and messages. Each argument's bytes are checked by
 * decoding and re-encoding them; a mismatch gives one error line, worded for a file name when
 * fileNamePositions marks that position. DoBatchCompile resolves paths and applies what findOption
 * finds. findOption looks only at single-conversion options other than the two console ones.
 * BatchCommandLineWarnings walks the same arguments with the same lookup, so it warns about what
 * DoBatchCompile leaves unused, plus missing or repeated values and misplaced console options.
 */
#include "app/BatchCommandLine.h"

#include "app/BatchOptions.h"
#include "util/LogQuote.h"
#include "util/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace tarvel {

namespace {

// -stdout and -fc choose where the log goes and count at one position only, so both walks below
// skip them.
bool isConsoleOption(const BatchOption& o)
{
    return o.id == BatchOptionId::Stdout || o.id == BatchOptionId::Fc;
}

// An option of a single conversion. The console options are left out: they
// count only in one position (AttachConsole).
const BatchOption* findOption(const QString& lowerName)
{
    // The Single door gives null for options whose single use is No, so -d, --help and --version
    // count as unknown here.
    const BatchOption* o = FindBatchOption(lowerName, BatchDoor::Single);
    return o && !isConsoleOption(*o) ? o : nullptr;
}

// Length of the well-formed UTF-8 sequence that starts at bytes[i], or 0.
int utf8SequenceLength(const QByteArray& bytes, qsizetype i)
{
    const auto lead = static_cast<uchar>(bytes[i]);
    if (lead < 0x80)
        return 1;
    int length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    // The lead's high bits give the length and its low bits start the code point; least is the
    // smallest code point that length may carry, so overlong forms fail below. Continuation bytes
    // (10xxxxxx) and leads from 0xF8 up take the last branch.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the array is not well formed.
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<uchar>(bytes[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 gives 0, below 0x80), values past Unicode (F4 90 80 80 gives
    // 0x110000) and surrogates (ED A0 80 gives 0xD800).
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// The argument as text a terminal shows safely: bytes that are not UTF-8, and
// control characters, as \xHH.
QString showBytes(const QByteArray& bytes)
{
    QString shown;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = utf8SequenceLength(bytes, i);
        const auto byte = static_cast<uchar>(bytes[i]);
        // ASCII control bytes have length 1 but are escaped too. A bad byte is shown alone and the
        // scan moves on by one byte, so a broken three-byte sequence shows as three escapes; 0x0A
        // becomes \x0A, padded to two upper-case digits.
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
            ++i;
        } else {
            shown += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        }
    }
    return shown;
}

// A folder itself, not a symbolic link to one: "<it>/.." is the folder it stands in.
bool isRealFolder(const QString& path)
{
    // lstat does not follow a link, so a link to a folder gives false, as does a missing path.
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Argument 1 and the values of "-o" and "-log", at whatever position they stand.
QSet<qsizetype> fileNamePositions(const QStringList& args)
{
    // Position 0 is the help file. Value positions are compared with the option names too, as in
    // DoBatchCompile; an option in the last position has no value position to mark.
    QSet<qsizetype> positions{0};
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        const BatchOption* o = findOption(LowerAscii(args[i]));
        if (o && (o->id == BatchOptionId::Output || o->id == BatchOptionId::Log))
            positions.insert(i + 1);
    }
    return positions;
}

} // namespace

QStringList DecodeArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    return args;
}

QString InvalidArgumentEncoding(int argc, char** argv)
{
    QByteArrayList rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs << QByteArray(argv[i]);
    return InvalidArgumentEncoding(rawArgs);
}

QString InvalidArgumentEncoding(const QByteArrayList& rawArgs)
{
    QStringList args;
    for (const QByteArray& raw : rawArgs)
        args << QFile::decodeName(raw);
    const QSet<qsizetype> fileNames = fileNamePositions(args);
    for (qsizetype i = 0; i < rawArgs.size(); ++i) {
        // Qt decodes a bad byte into U+FFFD, and a file opened by that name is
        // another file: the name cannot be used as given.
        if (QFile::encodeName(args[i]) == rawArgs[i])
            continue;
        // The position only picks the wording; either way the first bad argument ends the check.
        if (fileNames.contains(i))
            return QStringLiteral("File name \"%1\" is not valid UTF-8: file names on the command line must be UTF-8")
                .arg(QuoteForLog(showBytes(rawArgs[i])));
        return QStringLiteral("Argument \"%1\" is not valid UTF-8: arguments must be UTF-8")
            .arg(QuoteForLog(showBytes(rawArgs[i])));
    }
    return QString();
}

QString ResolveCommandLinePath(const QString& workingDir, const QString& name)
{
    // Without a working directory a relative name comes back untouched, its . and .. parts kept.
    if (!name.startsWith(u'/') && workingDir.isEmpty())
        return name; // no working directory to start at: the file system resolves it
    const QString full = name.startsWith(u'/') ? name : workingDir + u'/' + name;
    QStringList parts;
    // SkipEmptyParts drops doubled and trailing slashes. A .. removes the part before it only when
    // the path so far is a real folder, else it is kept: /a/b/../c gives /a/c when b is a folder,
    // and stays /a/b/../c when b is a link.
    for (const QString& part : full.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // So /.. gives / and /../x gives /x.
            if (parts.isEmpty())
                continue; // the parent of "/" is "/"
            // A kept .. is never cancelled by a later one, which is kept as well.
            if (parts.last() != u".." && isRealFolder(u'/' + parts.join(u'/'))) {
                parts.removeLast();
                continue;
            }
        }
        parts << part;
    }
    return u'/' + parts.join(u'/');
}

QString OutputNameWarning(const ConversionSettings& settings)
{
    const OutputFormat& format = OutputChoiceOf(settings).format();
    // endsWith is case-sensitive, so X.DOCSET is warned about; other output kinds never are.
    if (format.kind != OutputKind::Docset || settings.EdQCH.endsWith(QLatin1String(format.extension)))
        return QString();
    return QStringLiteral("Warning: Zeal shows a docset only when its name ends in \"%1\" in lower case, "
                          "which \"%2\" does not")
        .arg(QLatin1String(format.extension), QuoteForLog(settings.EdQCH));
}

void DoBatchCompile(const QStringList& args, const QString& workingDir, ConversionSettings& s,
                    const HelpConfigurationLoader& loadHelpConfiguration)
{
    // Cleared first, so a log file comes only from a -log on this command line.
    s.LogFileName.clear();
    s.edCHM = ResolveCommandLinePath(workingDir, args.value(0));
    // The help file's own settings are loaded before the options, so the Qt help options given
    // here replace them.
    if (loadHelpConfiguration)
        loadHelpConfiguration(s);

    // Value positions are read as options too: -o -nomerge sets the output to the resolved path
    // -nomerge and also turns merging off. A later option of the same kind overwrites an earlier
    // one.
    for (int i = 1; i < args.size(); ++i) {
        const BatchOption* o = findOption(LowerAscii(args[i]));
        if (!o)
            continue;
        const QString value = args.value(i + 1);
        switch (o->id) {
        case BatchOptionId::Output:
            s.EdQCH = ResolveCommandLinePath(workingDir, value);
            break;
        case BatchOptionId::Log:
            s.LogFileName = ResolveCommandLinePath(workingDir, value);
            break;
        case BatchOptionId::Namespace:
            s.edNamespace = value;
            break;
        case BatchOptionId::VirtualFolder:
            s.edVirtualFolder = value;
            break;
        case BatchOptionId::CustomFilter:
            s.edCustomFilterName = value;
            break;
        case BatchOptionId::CustomFilterAttributes:
            s.edCustomFilterAttributes = value;
            break;
        case BatchOptionId::NoRewrite:
            s.cbCreateInlineCSS = false;
            break;
        case BatchOptionId::QhelpGenerator:
            s.cbUseQhelpgenerator = true;
            break;
        case BatchOptionId::NoMerge:
            s.cbMergeHelpFiles = false;
            break;
        default:
            break;
        }
    }
}

QStringList BatchCommandLineWarnings(const QStringList& args)
{
    QStringList warnings;
    QSet<QString> given;
    bool valuePosition = false; // args[i] is the value of the option before it
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString option = LowerAscii(args[i]);
        // valuePosition is reset at once, so it marks only the argument right after a value-taking
        // option.
        const bool isValue = valuePosition;
        valuePosition = false;
        // An option name is applied also where it stands as a value (see DoBatchCompile).
        if (const BatchOption* o = findOption(option)) {
            // Only value-taking options are checked for a missing value or a repeat; a repeated
            // flag gets no warning.
            if (o->takesValue()) {
                if (i + 1 < args.size())
                    valuePosition = true;
                else
                    warnings << QStringLiteral("Warning: option \"%1\" has no value").arg(QuoteForLog(args[i]));
                // given holds lower-cased names, so -o and -O are one option; the last counts
                // because DoBatchCompile assigns in order.
                if (given.contains(option))
                    warnings << QStringLiteral("Warning: option \"%1\" is given more than once; the last one counts")
                                    .arg(QuoteForLog(args[i]));
                given.insert(option);
            }
            continue;
        }
        // A non-option in a value position is that option's value and is used.
        if (isValue)
            continue;
        // The console options count only as argument 4, and "-fc" only in lower case.
        const BatchOption* console = FindBatchOption(option, BatchDoor::Single);
        if (console && isConsoleOption(*console)) {
            // i == 3 is the fourth argument, right after HELP.chm -o OUTPUT. -stdout is accepted
            // in any case, -fc only as typed exactly: -FC there gets the lower-case warning,
            // -stdout at position 5 the other one.
            if (i == 3 && (console->id == BatchOptionId::Stdout || args[i] == console->name))
                continue;
            warnings << (i == 3 ? QStringLiteral("Warning: \"%1\" ignored: write \"-fc\" in lower case")
                                : QStringLiteral("Warning: \"%1\" ignored: it counts only right after the output file"))
                            .arg(QuoteForLog(args[i]));
            continue;
        }
        // Text starting with - is reported as an unknown option, any other text as a stray
        // argument.
        warnings << (args[i].startsWith(u'-') ? QStringLiteral("Warning: unknown option \"%1\" ignored")
                                              : QStringLiteral("Warning: argument \"%1\" ignored"))
                        .arg(QuoteForLog(args[i]));
    }
    return warnings;
}

} // namespace tarvel
