#pragma once
// Windows code pages on Linux: the default ANSI code page of a locale (LCID or the
// user's locale variables) and conversions between Windows code pages, charsets
// named in pages, and text.

#include <QByteArray>
#include <QString>

namespace tarvel {

// Code page numbers with a meaning of their own.
inline constexpr int kCodePageSystem = 0; // the user's locale's ANSI code page
inline constexpr int kCodePageUtf8 = 65001;

// Windows character-set numbers (the lfCharSet of a font).
inline constexpr int kAnsiCharset = 0;

// The locale's default ANSI code page (LC_ALL, else LC_CTYPE, else LANG, the first
// that is set and not empty), 1252 otherwise: also for C/POSIX and for locales
// whose language only Unicode can write (Hindi, Armenian, ...).
int SystemAnsiCodePage();

// The Windows LCID of the user's locale (for a help file that stores LCID 0);
// 0x0409 when unknown.
quint32 SystemDefaultLCID();

// Default ANSI code page of a Windows LCID; 0 for Unicode-only locales;
// SystemAnsiCodePage() for unknown LCIDs. The sort identifier (bits 16 to 19)
// does not change the code page and is ignored.
int CodePageFromLCID(quint32 lcid);

// Windows character-set number (ANSI_CHARSET 0, SHIFTJIS_CHARSET 128, ...) of a
// code page; 0 (ANSI_CHARSET) when none.
int CharsetFromCodePage(int codePage);

// CharsetFromCodePage(CodePageFromLCID(lcid)).
int CharsetFromLCID(quint32 lcid);

// Whether DecodeCodePage and EncodeCodePage convert with this code page itself
// rather than falling back to the locale's. True for 0.
bool CodePageAvailable(int codePage);

// Bytes in a Windows code page to text; code page 0 means SystemAnsiCodePage();
// 65001 is UTF-8. Invalid bytes become U+FFFD; never fails. A code page that is
// not available decodes as SystemAnsiCodePage(). Zero bytes are characters like
// any other (cutting at the first zero is the caller's business).
QString DecodeCodePage(const QByteArray& bytes, int codePage);

// Text to bytes in a Windows code page; characters the code page lacks (and
// unpaired surrogates) become "?"; never fails.
QByteArray EncodeCodePage(const QString& text, int codePage);

// The bytes as UTF-8 text when they are valid UTF-8 and not plain ASCII (so that
// reading them in a code page could differ); a null string otherwise.
QString Utf8Reading(const QByteArray& bytes);

// Bytes in a charset named in a page ("utf-8", "shift_jis", "gb2312",
// "windows-1251", "iso-8859-1", ...). Labels are resolved as browsers do
// (WHATWG Encoding: surrounding white space and letter case do not matter;
// "iso-8859-1", "latin1", "us-ascii" mean windows-1252, "gb2312" means GBK, ...).
// Returns false in *known (may be null) and decodes nothing for an unknown label. A
// byte-order mark is not looked for: it is decoded like the other bytes.
QString DecodeCharset(const QByteArray& bytes, const QByteArray& label, bool* known);

} // namespace tarvel
