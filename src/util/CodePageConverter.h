#pragma once
// ICU converters opened once per thread and kept for the thread's life, with the
// substitution rules of the program: invalid bytes decode to U+FFFD, characters a
// charset lacks encode to "?".

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tarvel::detail {

class CodePageConverter;

// This thread's converter for an ICU converter name, or nullptr when ICU has no
// such converter. The name must stay valid for the program's life.
CodePageConverter* ConverterFor(const char* icuName);

// How a decoder treats one byte that ICU rejects.
enum class LoneByteRule {
    Replace,  // U+FFFD
    EuroAt80, // byte 0x80 alone is U+20AC (GBK as browsers read it), others U+FFFD
};

QString Decode(CodePageConverter& converter, QByteArrayView bytes, LoneByteRule rule = LoneByteRule::Replace);
QByteArray Encode(CodePageConverter& converter, QStringView text);

} // namespace tarvel::detail
