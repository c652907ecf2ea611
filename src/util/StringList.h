#pragma once
// An ordered list of strings (byte strings or text), each with one attached object,
// as the help-file readers hand their results around.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvel {

// Case-insensitive comparison used by lookups and sorting: ASCII letters only for
// byte strings (their code page is unknown here), Unicode case folding for text.
int compareNoCase(const QByteArray& a, const QByteArray& b);
int compareNoCase(const QString& a, const QString& b);

// The value of a hexadecimal digit ("0"-"9", "a"-"f", "A"-"F"); -1 for any other
// character.
int HexDigitValue(QChar c);

// Without the blanks and control characters (every code unit up to the blank) at
// both ends.
QString TrimControls(const QString& s);
QByteArray TrimControls(const QByteArray& s);

// Splits at CR, LF or CR LF; a line break at the very end gives no empty last line.
template <typename S>
std::vector<S> splitLines(const S& text);

// Entries keep insertion order unless sorted; duplicates are allowed; IndexOf and
// the name/value access ignore case. Object is any value type (a size, an owned
// sub-list, a window definition); a default-constructed Object means "none".
template <typename S, typename Object>
class StringListOf {
public:
    struct Entry {
        S text;
        Object object{};
    };

    int Count() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const S& operator[](int i) const { return m_entries[i].text; }
    const S& Strings(int i) const { return m_entries[i].text; }
    void setString(int i, const S& s) { m_entries[i].text = s; }
    const Object& Objects(int i) const { return m_entries[i].object; }
    Object& Objects(int i) { return m_entries[i].object; }
    const std::vector<Entry>& entries() const { return m_entries; }

    int Add(const S& s) { return AddObject(s, Object{}); }
    int AddObject(const S& s, Object o)
    {
        m_entries.push_back(Entry{s, std::move(o)});
        return Count() - 1;
    }
    // Gives back the room kept for entries to come.
    void Squeeze() { m_entries.shrink_to_fit(); }
    void Insert(int i, const S& s, Object o = Object{})
    {
        m_entries.insert(m_entries.begin() + i, Entry{s, std::move(o)});
    }
    void Delete(int i) { m_entries.erase(m_entries.begin() + i); }
    void Clear() { m_entries.clear(); }

    int IndexOf(const S& s) const
    {
        for (int i = 0; i < Count(); ++i)
            if (compareNoCase(m_entries[i].text, s) == 0)
                return i;
        return -1;
    }
    bool contains(const S& s) const { return IndexOf(s) >= 0; }

    // Every line followed by CR LF.
    S Text() const
    {
        S out;
        for (const Entry& e : m_entries) {
            out += e.text;
            out += lineBreak();
        }
        return out;
    }
    void setText(const S& text)
    {
        m_entries.clear();
        for (const S& line : splitLines(text))
            Add(line);
    }

    // Name/value access: the name is the text before the first separator.
    typename S::value_type nameValueSeparator() const { return m_separator; }
    void setNameValueSeparator(typename S::value_type c) { m_separator = c; }
    S Names(int i) const
    {
        const S& t = m_entries[i].text;
        const auto p = t.indexOf(m_separator);
        return p < 0 ? S() : t.left(p);
    }
    S ValueFromIndex(int i) const
    {
        const S& t = m_entries[i].text;
        const auto p = t.indexOf(m_separator);
        return p < 0 ? S() : t.mid(p + 1);
    }
    int IndexOfName(const S& name) const
    {
        for (int i = 0; i < Count(); ++i) {
            const S& t = m_entries[i].text;
            const auto p = t.indexOf(m_separator);
            if (p >= 0 && compareNoCase(t.left(p), name) == 0)
                return i;
        }
        return -1;
    }
    S Values(const S& name) const
    {
        const int i = IndexOfName(name);
        return i < 0 ? S() : ValueFromIndex(i);
    }
    // An empty value deletes the line; otherwise the line is replaced or added.
    void setValue(const S& name, const S& value)
    {
        const int i = IndexOfName(name);
        if (value.isEmpty()) {
            if (i >= 0)
                Delete(i);
            return;
        }
        S line = name;
        line += m_separator;
        line += value;
        if (i >= 0)
            m_entries[i].text = line;
        else
            Add(line);
    }

    // Case-insensitive order over the whole string; equal strings keep their order.
    void Sort()
    {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Entry& a, const Entry& b) { return compareNoCase(a.text, b.text) < 0; });
    }

private:
    static S lineBreak() { return S("\r\n"); }

    std::vector<Entry> m_entries;
    typename S::value_type m_separator{'='};
};

// Byte strings in a Windows code page; the attached value is an integer
// (a file size, a context identifier) where a list needs one.
using TAnsiStringList = StringListOf<QByteArray, qint64>;
// Text with the same attached integer.
using TStringList = StringListOf<QString, qint64>;
// Index targets (byte strings), each with the list of keywords that lead to it.
using TIndexList = StringListOf<QByteArray, TAnsiStringList>;

} // namespace tarvel
