/*
 * Each getter and setter pair reads or writes one line of Items through three typed helpers: byte
 * strings pass through as they are, integers are written as decimal text, and booleans as "1" or
 * "0". Getters parse the stored text on every call and nothing is cached, so a change made
 * directly to Items shows at once. Each key is spelled exactly like its property, so renaming a
 * property leaves the stored key unchanged.
 */
#pragma once
// One window definition of a help file, kept as Name=Value lines so that it can
// be shown or stored as text.

#include "util/StringList.h"

namespace tarvel {

class TZvHelpWindow {
public:
    TZvHelpWindow() = default;

    // The only state of a window: every property below reads and writes it under a key spelled
    // like the property itself.
    TAnsiStringList Items;

    // String settings stay raw bytes; no code-page conversion happens here.
    QByteArray Caption() const { return string("Caption"); }
    void setCaption(const QByteArray& v) { setString("Caption", v); }
    int HeaderColor() const { return integer("HeaderColor"); }
    void setHeaderColor(int v) { setInteger("HeaderColor", v); }
    int TextColor() const { return integer("TextColor"); }
    void setTextColor(int v) { setInteger("TextColor", v); }
    int Left() const { return integer("Left"); }
    void setLeft(int v) { setInteger("Left", v); }
    int Top() const { return integer("Top"); }
    void setTop(int v) { setInteger("Top", v); }
    int Width() const { return integer("Width"); }
    void setWidth(int v) { setInteger("Width", v); }
    int Height() const { return integer("Height"); }
    void setHeight(int v) { setInteger("Height", v); }
    // Each flag reads false when its line is absent, holds "0", or holds any other text than
    // exactly "1", such as "true" or " 1".
    bool CHMHasNavigation() const { return boolean("CHMHasNavigation"); }
    void setCHMHasNavigation(bool v) { setBoolean("CHMHasNavigation", v); }
    bool CHMHasSearch() const { return boolean("CHMHasSearch"); }
    void setCHMHasSearch(bool v) { setBoolean("CHMHasSearch", v); }
    bool CHMHasFavorite() const { return boolean("CHMHasFavorite"); }
    void setCHMHasFavorite(bool v) { setBoolean("CHMHasFavorite", v); }
    bool CHMSaveRegistry() const { return boolean("CHMSaveRegistry"); }
    void setCHMSaveRegistry(bool v) { setBoolean("CHMSaveRegistry", v); }
    int CHMButtons() const { return integer("CHMButtons"); }
    void setCHMButtons(int v) { setInteger("CHMButtons", v); }
    int CHMNavPanelWidth() const { return integer("CHMNavPanelWidth"); }
    void setCHMNavPanelWidth(int v) { setInteger("CHMNavPanelWidth", v); }
    QByteArray CHMHomeLink() const { return string("CHMHomeLink"); }
    void setCHMHomeLink(const QByteArray& v) { setString("CHMHomeLink", v); }
    QByteArray CHMJump1Caption() const { return string("CHMJump1Caption"); }
    void setCHMJump1Caption(const QByteArray& v) { setString("CHMJump1Caption", v); }
    QByteArray CHMJump1Link() const { return string("CHMJump1Link"); }
    void setCHMJump1Link(const QByteArray& v) { setString("CHMJump1Link", v); }
    QByteArray CHMJump2Caption() const { return string("CHMJump2Caption"); }
    void setCHMJump2Caption(const QByteArray& v) { setString("CHMJump2Caption", v); }
    QByteArray CHMJump2Link() const { return string("CHMJump2Link"); }
    void setCHMJump2Link(const QByteArray& v) { setString("CHMJump2Link", v); }

private:
    // Byte strings: an empty value removes the key's line.
    QByteArray string(const char* key) const { return Items.Values(key); }
    void setString(const char* key, const QByteArray& v) { Items.setValue(key, v); }
    // Integers: 0 when absent or not a number; always stored, 0 included.
    int integer(const char* key) const;
    // QByteArray::number writes plain decimal, e.g. -5 as "-5", which integer() trims and parses
    // back to -5.
    void setInteger(const char* key, int v) { Items.setValue(key, QByteArray::number(v)); }
    // Booleans: true exactly for "1"; stored as "1" or "0".
    bool boolean(const char* key) const { return Items.Values(key) == "1"; }
    // False is stored as "0", so the line stays rather than disappearing.
    void setBoolean(const char* key, bool v) { Items.setValue(key, v ? "1" : "0"); }
};

// Window names with their definitions ("#WINDOWS").
using TWindowList = StringListOf<QString, TZvHelpWindow>;

} // namespace tarvel
