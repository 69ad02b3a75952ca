/* The member-name rule the installer and the tool share, case by case. */
#include <gtest/gtest.h>

#include "member_name.h"

namespace {

// One row of the table: the input name, the fault memberNameFault must return, and the index it
// must report when the fault lies in one character. Rows for other faults hold 0 there, which the
// test ignores.
struct NameCase {
    const char *name;
    MemberNameFault fault;
    unsigned at; /* for a character's fault: its index */
};

// The plain rows show what the rule lets through: names that only resemble devices (CONSOLE, COM0,
// LPT10), doubled dots inside a name, and a settings-file name with a further extension. A device
// name is caught in any case, with any extension, and even with a space before the dot.
const NameCase NAME_CASES[] = {
    {"MYSAVER.SCR", NAME_PLAIN, 0},
    {"My Saver.scr", NAME_PLAIN, 0},
    {"a..b", NAME_PLAIN, 0},
    {"CONSOLE.TXT", NAME_PLAIN, 0},
    {"COM0", NAME_PLAIN, 0},
    {"LPT10.TXT", NAME_PLAIN, 0},
    {"system.ini.txt", NAME_PLAIN, 0},
    {"caf\xE9.dll", NAME_PLAIN, 0},
    {"", NAME_EMPTY, 0},
    {"..\\X.SCR", NAME_SEPARATOR, 2},
    {"SUB/X.SCR", NAME_SEPARATOR, 3},
    {"TAB\tX", NAME_CONTROL, 3},
    {"C:X.SCR", NAME_FORBIDDEN, 1},
    {"A*.SCR", NAME_FORBIDDEN, 1},
    {"say\"hi\"", NAME_FORBIDDEN, 3},
    {"a|b<c", NAME_FORBIDDEN, 1},
    {".", NAME_TRAILING_DOT_OR_SPACE, 0},
    {"..", NAME_TRAILING_DOT_OR_SPACE, 0},
    {"SAVER.", NAME_TRAILING_DOT_OR_SPACE, 0},
    {"SAVER ", NAME_TRAILING_DOT_OR_SPACE, 0},
    {"CON", NAME_DEVICE, 0},
    {"con.scr", NAME_DEVICE, 0},
    {"NUL.TXT", NAME_DEVICE, 0},
    {"Aux", NAME_DEVICE, 0},
    {"PRN.A.B", NAME_DEVICE, 0},
    {"COM1", NAME_DEVICE, 0},
    {"lpt9.dll", NAME_DEVICE, 0},
    {"CON .txt", NAME_DEVICE, 0},
    {"com1 .scr", NAME_DEVICE, 0},
    {"SYSTEM.INI", NAME_SETTINGS_FILE, 0},
    {"win.ini", NAME_SETTINGS_FILE, 0},
};

TEST(MemberName, FaultsAreFoundAsWindowsWouldMeetThem)
{
    for (const NameCase &c : NAME_CASES) {
        // 999 is a sentinel. For faults not tied to one character the call must leave `at`
        // untouched, so it must still read 999.
        unsigned at = 999;
        EXPECT_EQ(memberNameFault(c.name, &at), c.fault) << c.name;
        bool inCharacter = c.fault == NAME_SEPARATOR || c.fault == NAME_CONTROL || c.fault == NAME_FORBIDDEN;
        EXPECT_EQ(at, inCharacter ? c.at : 999u) << c.name;
    }
}

TEST(MemberName, NamesCompareWithoutCaseAsWindowsDoes)
{
    EXPECT_TRUE(sameFileName("MySaver.SCR", "MYSAVER.scr"));
    EXPECT_FALSE(sameFileName("MYSAVER.SCR", "MYSAVER.SC"));
    // Bytes above the ASCII range fold too, but the pairs differ by 0x20, 0x10 and 0x60, and the
    // last pair differs by 0x20 yet must not fold, so the folding cannot be a fixed offset.
    EXPECT_TRUE(sameFileName("\xE9t\xE9.scr", "\xC9T\xC9.SCR"));
    EXPECT_TRUE(sameFileName("\x9A.dll", "\x8A.DLL"));
    EXPECT_TRUE(sameFileName("\xFF", "\x9F"));
    EXPECT_FALSE(sameFileName("\xF7", "\xD7")); /* division and multiplication signs */
}

} // namespace
