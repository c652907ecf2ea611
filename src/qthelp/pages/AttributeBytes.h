#pragma once
// The bytes of a page's attribute values as the page has them, for the pages that
// were decoded from a code page: an author's tool may have written a link to a
// file with a name beyond ASCII in UTF-8 into a page that declares another
// encoding, and only those bytes read as UTF-8 name the file.

#include "qthelp/pages/PageReader.h"

#include <QByteArray>

#include <optional>

namespace tarvel {

class AttributeBytes {
public:
    // page: the reading of bytes decoded as text. Both must outlive this.
    AttributeBytes(const QByteArray& bytes, const PageReading& page, const PageLimits& limits);

    // The value of the element's attribute, its bytes read as UTF-8; null when
    // they are plain ASCII or not UTF-8, or the value cannot be found in them.
    QString utf8Reading(size_t element, qsizetype attribute);

private:
    const QByteArray& m_bytes;
    const PageReading& m_page;
    PageLimits m_limits;
    bool m_usable;
    // The page's bytes read one byte a character: its tags are where the decoded
    // page has them, because no code page a page is written in uses the bytes of
    // "<", ">", "=", quotes or blanks inside a character. Read when first asked.
    std::optional<PageReading> m_raw;
};

} // namespace tarvel
