#pragma once
// Little-endian integers at a position of a byte buffer; the caller has checked
// that the bytes are there.

#include <QtGlobal>

namespace tarvel::chm {

inline quint16 le16(const uchar* p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

inline quint32 le32(const uchar* p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16)
           | (static_cast<quint32>(p[3]) << 24);
}

inline quint64 le64(const uchar* p)
{
    return static_cast<quint64>(le32(p)) | (static_cast<quint64>(le32(p + 4)) << 32);
}

inline const uchar* bytesOf(const char* p)
{
    return reinterpret_cast<const uchar*>(p);
}

} // namespace tarvel::chm
