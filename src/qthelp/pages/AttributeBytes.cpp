#include "qthelp/pages/AttributeBytes.h"

#include "util/CodePages.h"

#include <QStringConverter>

#include <algorithm>

namespace tarvel {

namespace {

bool hasHighBytes(const QByteArray& bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

AttributeBytes::AttributeBytes(const QByteArray& bytes, const PageReading& page, const PageLimits& limits)
    : m_bytes(bytes), m_page(page), m_limits(limits),
      // A page with a byte-order mark was read in UTF-8 or UTF-16 already.
      m_usable(!QStringConverter::encodingForData(bytes) && hasHighBytes(bytes))
{
}

QString AttributeBytes::utf8Reading(size_t element, qsizetype attribute)
{
    const auto& elements = m_page.document.elements;
    if (!m_usable || element >= elements.size() || attribute < 0 || attribute >= elements[element].attributes.size()
        || isAscii(elements[element].attributes[attribute].value))
        return QString();
    if (!m_raw)
        m_raw = ReadPage(QString::fromLatin1(m_bytes), m_limits);
    const auto& raw = m_raw->document.elements;
    // The same tags in the same order, or the bytes are not read this way.
    if (raw.size() != elements.size() || raw[element].tag != elements[element].tag
        || raw[element].attributes.size() != elements[element].attributes.size()
        || raw[element].attributes[attribute].name != elements[element].attributes[attribute].name)
        return QString();
    return Utf8Reading(raw[element].attributes[attribute].value.toLatin1());
}

} // namespace tarvel
