#include "qthelp/pages/PageStep.h"

#include "chm/CHMReader.h"
#include "qthelp/pages/AttributeBytes.h"
#include "qthelp/pages/PageDrawingRepairs.h"
#include "qthelp/pages/PageEncoding.h"
#include "qthelp/pages/PageReferences.h"
#include "qthelp/pages/PageWriter.h"
#include "util/CodePages.h"
#include "util/Paths.h"

#include <QImage>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

// Sheets larger than this are read for every page that links them, not kept.
constexpr qsizetype kCachedSheetLimit = 1024 * 1024;

QString decodeText(const QByteArray& bytes, int codePage)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom, QStringDecoder::Flag::Default);
        return decoder.decode(bytes);
    }
    return DecodeCodePage(bytes, codePage);
}

// A style sheet's text: by byte-order mark, else by the "@charset" rule it starts
// with, else in the help's code page.
QString decodeSheet(const QByteArray& bytes, int codePage)
{
    if (!QStringConverter::encodingForData(bytes) && bytes.startsWith("@charset \"")) {
        const qsizetype close = bytes.indexOf('"', 10);
        if (close > 10 && close < 60) {
            bool known = false;
            QString text = DecodeCharset(bytes, bytes.mid(10, close - 10), &known);
            if (known)
                return text;
        }
    }
    return decodeText(bytes, codePage);
}

// A sheet's "@charset" rule made to say UTF-8, or one added at its start.
void relabelCharset(QString& css)
{
    if (css.startsWith(u"@charset \"")) {
        const qsizetype close = css.indexOf(u'"', 10);
        if (close > 10 && close < 60) {
            css.replace(10, close - 10, QStringLiteral("utf-8"));
            return;
        }
    }
    css.prepend(css.contains(u"\r\n") ? QStringLiteral("@charset \"utf-8\";\r\n")
                                      : QStringLiteral("@charset \"utf-8\";\n"));
}

// The colour that stands for an image: the mean of its pixels, as "#rrggbb";
// empty for an image that does not read or is not opaque, through which a
// browser shows what lies beneath.
QString meanColour(const QByteArray& bytes)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QString();
    // At most about 65536 pixels are read, spread over the image, in its own format.
    const int step = std::max(1, int(std::sqrt(double(image.width()) * image.height() / 65536.0)));
    double sum[3] = {0, 0, 0};
    double count = 0;
    for (int y = 0; y < image.height(); y += step) {
        for (int x = 0; x < image.width(); x += step) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) != 255)
                return QString();
            sum[0] += qRed(p);
            sum[1] += qGreen(p);
            sum[2] += qBlue(p);
            ++count;
        }
    }
    return QStringLiteral("#%1%2%3")
        .arg(int(std::lround(sum[0] / count)), 2, 16, QChar(u'0'))
        .arg(int(std::lround(sum[1] / count)), 2, 16, QChar(u'0'))
        .arg(int(std::lround(sum[2] / count)), 2, 16, QChar(u'0'));
}

} // namespace

QString DecodeStyleSheet(const QByteArray& bytes, int codePage)
{
    const QString text = decodeSheet(bytes, codePage);
    QString out;
    out.reserve(text.size() + text.size() / 32);
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        out += QStringView(text).mid(start, i - start);
        out += QStringLiteral("\r\n");
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n) {
        out += QStringView(text).mid(start);
        out += QStringLiteral("\r\n");
    }
    return out;
}

PageStep::PageStep(HelpFileReader read, const TStringList& files, const QString& helpFileName, const HelpNames& names,
                   int codePage, PageStepOptions options)
    : m_read(std::move(read)), m_names(names), m_codePage(codePage), m_options(std::move(options)),
      m_helpFileName(helpFileName), m_addresses(m_options.addresses),
      m_controlTopics(
          names, [this](const QString& path) { return titleOf(path); }, m_options.controlLimits)
{
    if (m_addresses.helpFileName().isEmpty())
        m_addresses.setHelpFileName(helpFileName);
    const auto& entries = files.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString& text = entries[i].text;
        if (!m_internal.contains(text))
            m_internal.insert(text, qsizetype(i));
        const QString key = LowerAscii(text);
        if (key != text && !m_internalNoCase.contains(key))
            m_internalNoCase.insert(key, {qsizetype(i), text});
    }
}

QString PageStep::storedName(const QString& path) const
{
    if (m_internal.contains(path))
        return path;
    const QString key = LowerAscii(path);
    const auto lower = m_internal.constFind(key);
    const auto capitals = m_internalNoCase.constFind(key);
    if (capitals == m_internalNoCase.cend())
        return lower == m_internal.cend() ? QString() : lower.key();
    if (lower == m_internal.cend() || capitals->first < lower.value())
        return capitals->second;
    return lower.key();
}

PageStep::PageStep(TCHMReader& reader, const HelpNames& names, int codePage, PageStepOptions options)
    : PageStep([&reader](const QString& path) { return reader.GetFile(path); }, reader.Files(),
               ExtractFileName(reader.Filename()), names, codePage, std::move(options))
{
}

HelpStyleSheet PageStep::HtmlViewerGetURL(const QString& chmPath, const QString& url, const QString& base) const
{
    QString path = ResolveReference(FolderLevels(base.isEmpty() ? chmPath : base), url);
    if (path.isEmpty() || LowerAscii(ExtractFileExt(path, kChmDelims)) != u".css"_s)
        return {};
    // The exact name first, as the container would find it; else any case.
    path = storedName(path);
    if (path.isEmpty())
        return {};
    {
        const std::lock_guard lock(m_shared);
        if (const auto it = m_sheets.constFind(path); it != m_sheets.cend())
            return it.value();
    }
    // Read without the lock: another thread may read it too, and both read the same.
    HelpStyleSheet sheet;
    try {
        const QByteArray bytes = m_read(path);
        sheet = HelpStyleSheet{true, path, DecodeStyleSheet(bytes, m_codePage), nullptr};
    } catch (const std::exception&) {
        // A sheet that cannot be read leaves the page without it.
        sheet = HelpStyleSheet();
    }
    if (sheet.text.size() <= kCachedSheetLimit) {
        // Kept with a place for its rules, which the first page that needs them
        // parses for every other page; a sheet another thread kept meanwhile wins.
        const std::lock_guard lock(m_shared);
        if (const auto it = m_sheets.constFind(path); it != m_sheets.cend())
            return it.value();
        if (sheet.found)
            sheet.parsed = std::make_shared<ParsedStyleSheet>();
        m_sheets.insert(path, sheet);
    }
    return sheet;
}

PageStepResult PageStep::rewritePage(const QString& chmPath, const QByteArray& bytes) const
{
    PageStepResult result = repairPage(chmPath, bytes);
    if (m_options.declareUtf8) {
        result.bytes = DeclarePageUtf8(std::move(result.bytes));
        for (AddedPage& added : result.addedPages)
            added.bytes = DeclarePageUtf8(std::move(added.bytes));
    }
    return result;
}

PageStepResult PageStep::repairPage(const QString& chmPath, const QByteArray& bytes) const
{
    PageStepResult result;
    PageReading page = ReadPage(DecodePage(bytes, m_codePage), m_options.limits);
    page.document.address = chmPath;
    const QStringList base = FolderLevels(chmPath);
    if (page.bound == PageBound::TooLarge || page.bound == PageBound::TooManyTags) {
        // Read tag by tag, nothing kept: the references still lead where they should.
        result.note = QStringLiteral("Page \"%1\" %2 to rewrite; written with its references repaired, "
                                     "without inline styles")
                          .arg(chmPath, PageBoundText(page.bound));
        int dead = 0;
        QString repaired = RepairPageTagByTag(ReferenceRepair{m_names, base, m_addresses, {}}, page.document.text,
                                              &dead, true, !IsXhtmlPage(chmPath));
        page = PageReading(); // a large page: its text goes before the next copy is made
        result.bytes = repaired.isNull() ? TranscodePageToUtf8(bytes, m_codePage) : EncodePageUtf8(std::move(repaired));
        result.deadLinks = dead;
        m_deadLinks += dead;
        return result;
    }
    // Qt Assistant shows no frames: a frameset page becomes a page of links.
    if (const QString frames = framesetPage(chmPath, page); !frames.isNull()) {
        const PageReading written = ReadPage(frames, m_options.limits);
        int dead = 0;
        // The NOFRAMES content's references get the same repairs as any page's.
        const std::vector<PageTextEdit> edits = RepairPageReferences(m_names, base, written, m_addresses, &dead);
        result.deadLinks = dead;
        m_deadLinks += dead;
        result.bytes = EncodePageUtf8(ApplyTextEdits(frames, edits));
        return result;
    }
    AttributeBytes attributeBytes(bytes, page, m_options.limits);
    const ReferenceRepair repair{m_names, base, m_addresses, [&attributeBytes](size_t element, qsizetype attribute) {
                                     return attributeBytes.utf8Reading(element, attribute);
                                 }};
    int dead = 0;
    std::vector<PageTextEdit> edits = RepairPageReferences(repair, page, &dead);
    result.deadLinks = dead;
    m_deadLinks += dead;
    // Help controls: their links point at their topics; visible ones become lists.
    std::vector<std::pair<qsizetype, qsizetype>> replaced;
    std::vector<PageTextEdit> controlEdits = helpControlEdits(chmPath, page, result.addedPages, &replaced);
    const auto inReplaced = [&replaced](qsizetype at) {
        for (const auto& [b, e] : replaced)
            if (at >= b && at < e)
                return true;
        return false;
    };
    // What Assistant draws unlike a browser: lengths in points, comment-wrapped
    // style rules, relative font sizes, the body's background.
    std::vector<PageTextEdit> drawing = PageDrawingRepairs(page, !IsXhtmlPage(chmPath));
    edits.insert(edits.end(), drawing.begin(), drawing.end());
    const auto load = [this, &chmPath](const QString& url, const QString& sheet) {
        return HtmlViewerGetURL(chmPath, url, sheet);
    };
    BodyBackgroundContext background;
    background.load = load;
    background.imageColour = [this, &chmPath](const QString& reference, const QString& from) {
        return imageColour(chmPath, reference, from);
    };
    background.rebase = [this, &base](const QString& reference, const QString& from) {
        const QString fromPage = from.isEmpty() ? reference : RebaseReference(FolderLevels(from), base, reference);
        return RepairReference(m_names, base, fromPage);
    };
    BodyBackgroundRepair body = RepairBodyBackground(page, background);
    if (!replaced.empty())
        edits.erase(
            std::remove_if(edits.begin(), edits.end(), [&](const PageTextEdit& e) { return inReplaced(e.begin); }),
            edits.end());
    edits.insert(edits.end(), controlEdits.begin(), controlEdits.end());
    // First, so that the wrapper's start tag goes before anything else inserted there.
    edits.insert(edits.begin(), body.edits.begin(), body.edits.end());

    std::vector<PageAttributeChange> changes;
    if (m_options.rewrite && page.bound == PageBound::TooDeep) {
        result.note = QStringLiteral("Page \"%1\" %2 to rewrite; written with its references repaired, "
                                     "without inline styles")
                          .arg(chmPath, PageBoundText(page.bound));
    } else if (m_options.rewrite && m_options.inlineStyles) {
        QString reason;
        changes = m_options.inlineStyles(page.document, load, &reason);
        if (!reason.isEmpty())
            result.note = QStringLiteral("Page \"%1\": %2; written with its references repaired, without inline styles")
                              .arg(chmPath, reason);
        // Nothing changes inside a control that a list replaced.
        if (!replaced.empty())
            changes.erase(std::remove_if(
                              changes.begin(), changes.end(),
                              [&](const PageAttributeChange& c) {
                                  return c.element >= 0
                                         && inReplaced(page.document.elements[static_cast<size_t>(c.element)].tagBegin);
                              }),
                          changes.end());
    }
    changes.insert(changes.end(), body.body.begin(), body.body.end());
    // Addresses in the new style values name files relative to this page too (the
    // inliner and the body's repair write lengths in pixels themselves).
    for (PageAttributeChange& c : changes) {
        if (c.name != u"style"_s)
            continue;
        if (std::vector<PageTextEdit> e = RepairStyleReferences(m_names, base, c.value); !e.empty())
            c.value = ApplyTextEdits(c.value, std::move(e));
    }
    if (edits.empty() && changes.empty()) {
        result.bytes = EncodePageUtf8(page.document.text);
        return result;
    }
    result.bytes = EncodePageUtf8(SplicePage(page, changes, std::move(edits)));
    return result;
}

QByteArray PageStep::repairStyleSheet(const QString& chmPath, const QByteArray& bytes) const
{
    // Every sheet becomes UTF-8 with its pages, which browsers read it in, and
    // says so; its lengths in points become pixels, which Assistant reads right.
    QString text = decodeSheet(bytes, m_codePage);
    std::vector<PageTextEdit> edits = RepairStyleReferences(m_names, FolderLevels(chmPath), text);
    std::vector<PageTextEdit> more = StyleTextRepairs(text, 0, false);
    edits.insert(edits.end(), more.begin(), more.end());
    if (!edits.empty())
        text = ApplyTextEdits(text, std::move(edits));
    relabelCharset(text);
    return text.toUtf8();
}

QString PageStep::imageColour(const QString& chmPath, const QString& reference, const QString& from) const
{
    const QString path = storedName(ResolveReference(FolderLevels(from.isEmpty() ? chmPath : from), reference));
    if (path.isEmpty())
        return QString();
    {
        const std::lock_guard lock(m_shared);
        if (const auto it = m_imageColours.constFind(path); it != m_imageColours.cend())
            return it.value();
    }
    QString colour;
    try {
        colour = meanColour(m_read(path));
    } catch (const std::exception&) {
        // An image that cannot be read stands for no colour.
    }
    const std::lock_guard lock(m_shared);
    m_imageColours.insert(path, colour);
    return colour;
}

} // namespace tarvel
