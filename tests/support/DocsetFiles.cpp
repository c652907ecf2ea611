/*
 * Walks the XML's start elements in order and pairs each string, true or false element with the
 * text of the last key element read. A value that comes before any key is stored under an empty
 * key, and a repeated key keeps its later value.
 */
#include "support/DocsetFiles.h"

#include <QXmlStreamReader>

namespace tarvel::test {

QMap<QString, QString> ReadInfoPlist(const QByteArray& xml, QString* error)
{
    QXmlStreamReader reader(xml);
    QMap<QString, QString> values;
    QString key;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"key")
            key = reader.readElementText();
        else if (reader.name() == u"string")
            values.insert(key, reader.readElementText());
        else if (reader.name() == u"true" || reader.name() == u"false")
            values.insert(key, reader.name().toString());
    }
    *error = reader.hasError() ? reader.errorString() : QString();
    // When parsing fails, the pairs read before the error are still returned.
    return values;
}

} // namespace tarvel::test
