/*
 * Checks a member name against Windows file-name rules. A pass over the characters stops at the
 * first refused byte and notes the first dot, and then rules on the whole name follow. One
 * Windows-1252 upper-case mapping serves both the device test and sameFileName.
 */
#include "member_name.h"

namespace {

/* Windows compares file names without case; in Windows-1252 that pairs the
 * ASCII letters, the Latin-1 letters 0xE0..0xFE (not 0xF7) with 0xC0..0xDE,
 * and the four pairs in 0x8A..0x9F. */
unsigned char upperInFileNames(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<unsigned char>(c - 0x20);
    if (c == 0x9A || c == 0x9C || c == 0x9E)
        return static_cast<unsigned char>(c - 0x10);
    return c == 0xFF ? 0x9F : c;
}

MemberNameFault characterFault(unsigned char c)
{
    static const char REFUSED[] = "\\/:*?\"<>|"; /* two separators first */
    if (c < 0x20)
        return NAME_CONTROL;
    for (unsigned i = 0; REFUSED[i] != '\0'; ++i)
        if (c == static_cast<unsigned char>(REFUSED[i]))
            return i < 2 ? NAME_SEPARATOR : NAME_FORBIDDEN;
    return NAME_PLAIN;
}

/* Whether the `stem` characters before the first dot, less spaces at their
 * end, are a device's name. */
bool isDeviceStem(const char *name, unsigned stem)
{
    // Spaces are trimmed before the length test, so 'CON .txt' has a stem of 4, then 3, and
    // matches.
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    if (stem != 3 && stem != 4)
        return false;
    static const char DEVICES[][4] = {"CON", "PRN", "AUX", "NUL", "COM", "LPT"};
    const unsigned char *n = reinterpret_cast<const unsigned char *>(name);
    for (unsigned d = 0; d < sizeof DEVICES / sizeof DEVICES[0]; ++d) {
        if (upperInFileNames(n[0]) != DEVICES[d][0] || upperInFileNames(n[1]) != DEVICES[d][1] ||
            upperInFileNames(n[2]) != DEVICES[d][2])
            continue;
        bool numbered = d >= 4;
        // A three-letter stem matches only CON, PRN, AUX or NUL. A four-letter stem matches only
        // COM or LPT plus a digit 1 to 9, so 'lpt3.log' is refused and 'COM0' is not.
        if (stem == 3 ? !numbered : numbered && name[3] >= '1' && name[3] <= '9')
            return true;
    }
    return false;
}

} // namespace

MemberNameFault memberNameFault(const char *name, unsigned *at)
{
    unsigned length = 0, stem = 0;
    bool dotSeen = false;
    for (; name[length] != '\0'; ++length) {
        MemberNameFault fault = characterFault(static_cast<unsigned char>(name[length]));
        if (fault != NAME_PLAIN) {
            if (at)
                *at = length;
            return fault;
        }
        // Only the first dot ends the stem, so 'nul.tar.gz' is tested as 'nul'.
        if (name[length] == '.' && !dotSeen) {
            dotSeen = true;
            stem = length;
        }
    }
    if (length == 0)
        return NAME_EMPTY;
    if (name[length - 1] == '.' || name[length - 1] == ' ')
        return NAME_TRAILING_DOT_OR_SPACE;
    if (isDeviceStem(name, dotSeen ? stem : length))
        return NAME_DEVICE;
    // The whole name is compared, so 'system.ini.bak' passes.
    if (sameFileName(name, "system.ini") || sameFileName(name, "win.ini"))
        return NAME_SETTINGS_FILE;
    return NAME_PLAIN;
}

bool sameFileName(const char *a, const char *b)
{
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
    // Both strings advance while their folded bytes agree. Reaching a shared NUL means the names
    // are equal, and a shorter name fails at its NUL because only 0 folds to 0.
    for (; upperInFileNames(*x) == upperInFileNames(*y); ++x, ++y)
        if (*x == '\0')
            return true;
    return false;
}
