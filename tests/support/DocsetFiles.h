#pragma once
// Reading back what a docset holds, as Zeal reads it.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace tarvel::test {

// The keys of an Info.plist's dictionary and their values: a string's text,
// "true" or "false" for those elements. *error gets the reader's complaint
// about text that is no well-formed XML (empty when it is).
QMap<QString, QString> ReadInfoPlist(const QByteArray& xml, QString* error);

} // namespace tarvel::test
