/*
 * Converts between a help file's bytes and text through the stored code page, cutting decoded text
 * at the first zero byte.
 */
#include "util/HelpCodec.h"

#include "util/CodePages.h"

namespace tarvel {

QString HelpCodec::text(const QByteArray& bytes) const
{
    const qsizetype zero = bytes.indexOf('\0');
    return DecodeCodePage(zero < 0 ? bytes : bytes.left(zero), m_codePage);
}

QByteArray HelpCodec::bytes(const QString& text) const
{
    return EncodeCodePage(text, m_codePage);
}

} // namespace tarvel
