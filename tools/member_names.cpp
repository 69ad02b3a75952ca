/*
 * Validates member names and message texts, and converts command-line text to configuration
 * fields. memberNameProblem tries the plainer path checks first, then the format's own rule from
 * memberNameFault, then the code page. It returns the first reason found as words for the user.
 * textProblem applies the control-character and code-page rules to messages. configTextFromUtf8
 * converts to Windows-1252 and throws usage errors on failure or overflow. memberNameClashes
 * compares names pairwise through sameFileName.
 */
#include "member_names.h"

#include "byte_io.h"
#include "member_name.h"
#include "package_format.h"
#include "win1252.h"

#include <vector>

namespace {

bool isSlash(char c) { return c == '/' || c == '\\'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits on either slash and always returns at least one part. For example, "a\..\b" gives a, ..,
// b, and "" gives one empty part.
std::vector<std::string> components(const std::string &name)
{
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (isSlash(c))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

/* The words for the format's fault, naming the character where there is one. */
std::string faultText(MemberNameFault fault, char c)
{
    switch (fault) {
    case NAME_EMPTY: return "is empty";
    case NAME_SEPARATOR: return "has a directory separator";
    case NAME_CONTROL: return "has a control character";
    case NAME_FORBIDDEN: return std::string("has the character '") + c + "', which Windows forbids in file names";
    case NAME_TRAILING_DOT_OR_SPACE: return "ends in a dot or space, which Windows drops";
    case NAME_DEVICE: return "is a Windows device name";
    case NAME_SETTINGS_FILE:
        /* The installer registers the saver in system.ini; a member of
         * either settings file's name would replace the user's settings. */
        return "is a Windows settings file";
    case NAME_PLAIN: break;
    }
    return "";
}

} // namespace

std::optional<std::string> memberNameProblem(const std::string &name)
{
    /* Paths first, for the plainer words; the format's rule refuses them too. */
    if (!name.empty() && isSlash(name[0]))
        return std::string("is an absolute path");
    if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':')
        return std::string("has a drive letter");
    for (const std::string &part : components(name))
        if (part == "..")
            return std::string("has a '..' component");
    unsigned at = 0;
    // at receives the index of the offending character. Only the forbidden-character case names
    // it.
    MemberNameFault fault = memberNameFault(name.c_str(), &at);
    if (fault != NAME_PLAIN)
        return faultText(fault, name[at]);
    for (char c : name)
        if (isUndefinedInWin1252(static_cast<unsigned char>(c)))
            return std::string("has a byte undefined in Windows-1252");
    return std::nullopt;
}

std::optional<std::string> textProblem(const std::string &text)
{
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        // Tab, LF and CR are allowed, while DEL and other bytes below 0x20 are refused.
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F)
            return std::string("has a control character");
        if (isUndefinedInWin1252(byte))
            return std::string("has a byte undefined in Windows-1252");
    }
    return std::nullopt;
}

std::string configTextFromUtf8(const std::string &utf8, const std::string &what)
{
    std::string bad;
    std::optional<std::string> ansi = utf8ToWin1252(utf8, &bad);
    if (!ansi)
        throw usageError(what + " \"" + utf8 + "\" is not representable in Windows-1252 (" + bad + ")");
    // Measured after conversion, so "é" counts 1 byte, not its 2 in UTF-8. The limit is one below
    // the field's size.
    if (ansi->size() > CONFIG_TEXT_BYTES - 1)
        throw usageError(what + " is " + std::to_string(ansi->size()) + " bytes in Windows-1252; at most " +
                         std::to_string(CONFIG_TEXT_BYTES - 1) + " fit");
    return *ansi;
}

std::vector<std::string> memberNameClashes(const std::string &saver, const std::string &tail, const std::string *lead)
{
    std::vector<std::string> clashes;
    // The checks are independent, so both lines can appear. The lead is compared with each of the
    // other two names.
    if (sameFileName(saver.c_str(), tail.c_str()))
        clashes.push_back("saverName and tailName name the same file");
    if (lead && (sameFileName(lead->c_str(), saver.c_str()) || sameFileName(lead->c_str(), tail.c_str())))
        clashes.push_back("leadName names the same file as another member");
    return clashes;
}
