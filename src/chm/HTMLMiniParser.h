#pragma once
// THTMLParser cuts an HTML-like byte buffer into a flat list of text runs, tags with
// their attributes, comments and server-script blocks, without building a tree or
// decoding characters. The sitemap readers walk help-file contents and index
// sitemaps with it.

#include <QByteArray>

#include <functional>
#include <variant>
#include <vector>

namespace tarvel {

// Receives a description of malformed markup and the offending bytes.
using TOnHTMLParseError = std::function<void(const QByteArray& ErrorInfo, const QByteArray& Raw)>;

// One stretch of the scanner's buffer: a position and a length, nothing copied.
// Valid while the scanner that made it exists.
class THTMLItem {
public:
    THTMLItem() = default;
    THTMLItem(const QByteArray* memory, qsizetype position, qsizetype length)
        : fPosition(position), fLength(length), fMemory(memory)
    {
    }

    // The stretch copied out; empty for an unset item, a length of 0 or less, or a
    // stretch that no longer lies inside the buffer.
    QByteArray Content() const;
    // The same stretch without a copy.
    QByteArrayView View() const;

    qsizetype fPosition = -1; // -1: unset
    qsizetype fLength = 0;

private:
    const QByteArray* fMemory = nullptr;
};

// Bytes between two markup items.
struct THTMLText : THTMLItem {
    using THTMLItem::THTMLItem;
};
// The inside of "<!--" ... "-->".
struct THTMLComment : THTMLItem {
    using THTMLItem::THTMLItem;
};
// The inside of "<%" ... "%>".
struct THTMLServerScript : THTMLItem {
    using THTMLItem::THTMLItem;
};

// One attribute of a tag. Value is empty for an attribute written without "=".
class THTMLParam {
public:
    QByteArray Raw() const { return fRaw.Content(); }
    QByteArray Key() const { return fKey.Content(); }
    QByteArray Value() const { return fValue.Content(); }

    THTMLItem fRaw;
    THTMLItem fKey;
    THTMLItem fValue;
};

// One tag. Name keeps the "/" of an end tag and the "!" of a declaration
// ("/UL", "!DOCTYPE"); Raw is everything between "<" and ">".
class THTMLTag {
public:
    QByteArray Name() const { return fName.Content(); }
    QByteArray Raw() const { return fRaw.Content(); }

    THTMLItem fName;
    THTMLItem fRaw;
    // Attributes in source order; empty for a tag without attributes.
    std::vector<THTMLParam> Params;
};

// An item of a scan; tell the kinds apart with std::get_if.
using THTMLParsedItem = std::variant<THTMLText, THTMLComment, THTMLServerScript, THTMLTag>;

// Usage: put the document into Memory, optionally switch off CheckDeclaration and
// set the error callback, call Execute, walk parsed(). Malformed markup ends the
// scan with the items made so far; Execute never throws.
class THTMLParser {
public:
    THTMLParser() = default;
    // Items point into Memory of this very object.
    THTMLParser(const THTMLParser&) = delete;
    THTMLParser& operator=(const THTMLParser&) = delete;

    // The document. Items are meaningful only while it is unchanged.
    QByteArray Memory;

    void setOnHTMLParseError(TOnHTMLParseError callback) { fOnHTMLParseError = std::move(callback); }
    // When true (the default), a buffer without "<html", "<script" or "<body" is
    // taken as one plain text item.
    bool CheckDeclaration() const { return fCheckDeclaration; }
    void setCheckDeclaration(bool check) { fCheckDeclaration = check; }

    // Scans all of Memory, replacing the items of any earlier scan.
    void Execute();
    // Scans all of Memory and hands each item to each as it is made, keeping
    // none: parsed() stays empty. Stops at an exception from each.
    void Execute(const std::function<void(const THTMLParsedItem&)>& each);

    const std::vector<THTMLParsedItem>& parsed() const { return m_parsed; }

    // A document that arrives in pieces (a sitemap decoded frame by frame): hand
    // each piece to Feed, in order, and call Finish after the last one. Items go
    // to each as they are made; they point into Memory, which then holds only the
    // bytes not yet scanned, and are valid during the call. They are the items
    // that Execute makes of the whole document, with CheckDeclaration off, except
    // that a text item may come in several parts, reports show only the bytes
    // still held, and a markup item (tag, comment, server script) longer than
    // kMaxPieceMarkup is left out: the scan goes on after its end, and
    // LeftOutMarkup counts it. So memory stays bounded whatever the document.
    static constexpr qsizetype kMaxPieceMarkup = 1024 * 1024;
    void Feed(const char* data, qsizetype size, const std::function<void(const THTMLParsedItem&)>& each);
    void Finish(const std::function<void(const THTMLParsedItem&)>& each);
    qint64 LeftOutMarkup() const { return m_leftOut; }

private:
    void scan();
    void makeMarkupItem();
    void makeTextItem();
    void report(const char* errorInfo, qsizetype from);
    void add(THTMLParsedItem item);

    // The pieces' scan: as far as the held bytes go (to their end when atEnd).
    void scanPieces(bool atEnd);
    // Where the markup that starts at m_pos ends (its ">"), -1 when it does not
    // end in the bytes held.
    qsizetype markupEnd() const;
    // Goes through the bytes of a markup item too long to hold; true once past its end.
    bool skipLongMarkup();

    // After these tags, text runs to their end tag, "<" and all.
    enum class RawTextTag { None, Script, Style };

    TOnHTMLParseError fOnHTMLParseError;
    const std::function<void(const THTMLParsedItem&)>* m_each = nullptr;
    RawTextTag LastTagName = RawTextTag::None;
    qsizetype LTPos = 0;
    qsizetype GTPos = 0;
    qsizetype LastGTPos = -1;
    bool fCheckDeclaration = true;
    std::vector<THTMLParsedItem> m_parsed;

    // State of a scan in pieces.
    enum class Skip { None, Tag, Comment, ServerScript };
    qsizetype m_pos = 0;      // in Memory: where the next item starts
    bool m_rawText = false;   // after a script or style tag: text up to its end tag
    bool m_stopped = false;   // the document broke off (reported); the rest is not scanned
    qsizetype m_retryAt = 0;  // unfinished markup: scanned again once Memory is this long
    Skip m_skip = Skip::None; // inside a markup item too long to hold
    char m_skipQuote = 0;     // the quote a long tag is inside of
    qint64 m_leftOut = 0;
};

} // namespace tarvel
