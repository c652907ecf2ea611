#pragma once
// Bounds-checked reads of strings and little-endian integers at byte offsets of an
// internal file held in memory ("#STRINGS", "#URLSTR", "#TOPICS", ...), and the
// cleaning that turns a stored topic path into a path inside the help file.

#include <QByteArray>
#include <QString>

namespace tarvel {

// The bytes from Offset up to the next zero byte, or up to the end of the data when
// none follows. An offset at or past the end gives an empty string. A negative
// offset is a fault of the file: the result is empty and *ok false, so that the
// caller can stop reading.
QByteArray ReadStringAt(const QByteArray& stream, qint64 offset, bool* ok = nullptr);

// Little-endian integers at Offset; false, leaving Value alone, when the value does
// not lie wholly inside the data.
bool ReadUInt16At(const QByteArray& data, qint64 offset, quint16& value);
bool ReadUInt32At(const QByteArray& data, qint64 offset, quint32& value);
bool ReadInt32At(const QByteArray& data, qint64 offset, qint32& value);

// Topic paths are stored as "/html/a.htm", "./html/a.htm" or "html/a.htm"; all of
// them name html\a.htm inside the container, which uses "\" between folders and no
// leading separator.
QByteArray CleanTopicPath(QByteArray path);

} // namespace tarvel
