#pragma once
// Sets the locale variables that decide the ANSI code page for the life of a
// scope and restores them afterwards, so that a test can pretend to run in
// another locale.

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <optional>

namespace tarvel::test {

class LocaleEnvironment {
public:
    // LC_ALL = lcAll; LC_CTYPE and LANG are removed unless given.
    explicit LocaleEnvironment(const QByteArray& lcAll, const QByteArray& lcCtype = {}, const QByteArray& lang = {})
    {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (qEnvironmentVariableIsSet(kNames[i]))
                m_saved[i] = qgetenv(kNames[i]);
        }
        set("LC_ALL", lcAll);
        set("LC_CTYPE", lcCtype);
        set("LANG", lang);
    }
    ~LocaleEnvironment()
    {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (m_saved[i])
                qputenv(kNames[i], *m_saved[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    static void set(const char* name, const QByteArray& value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    static constexpr std::array<const char*, 3> kNames{"LC_ALL", "LC_CTYPE", "LANG"};
    std::array<std::optional<QByteArray>, 3> m_saved;
};

} // namespace tarvel::test
