/* Version information: the KEY=VALUE pairs an author gives, and the
 * VERSIONINFO resource (fixed binary fields and a U.S. English, Unicode
 * string table) that Explorer's Details page shows. */
#ifndef QUORBELL_VERSION_INFO_H
#define QUORBELL_VERSION_INFO_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using VersionNumber = std::array<uint16_t, 4>;

struct VersionInfo {
    VersionNumber fileVersion{};
    VersionNumber productVersion{};
    /* Key and value in UTF-8, in the order they are stored. */
    std::vector<std::pair<std::string, std::string>> strings;
};

/* The keys --version-info accepts, in the order they are stored. */
const std::vector<std::string> &versionInfoKeys();

/* "1", "1.2", "1.2.3" or "1.2.3.4", each part 0 to 65535; the missing parts
 * are 0. Nothing when the text is anything else. */
std::optional<VersionNumber> parseVersionNumber(const std::string &text);
std::string versionNumberText(const VersionNumber &version);

/* From KEY=VALUE pairs; throws ToolError (exit 2) on an unknown or repeated
 * key, a malformed version, invalid UTF-8 or a control character. A version
 * given for only one of FileVersion and ProductVersion serves both;
 * OriginalFilename defaults to `outputName`. */
VersionInfo versionInfoFromPairs(const std::vector<std::string> &pairs, const std::string &outputName);

/* The RT_VERSION resource data, and back: nothing and a reason when the
 * bytes are not a well-formed version resource. */
std::string encodeVersionInfo(const VersionInfo &info);
std::optional<VersionInfo> decodeVersionInfo(const std::string &data, std::string *reason);

constexpr uint16_t VERSION_LANGUAGE = 0x0409; /* U.S. English */
constexpr uint16_t VERSION_CODEPAGE = 1200;   /* Unicode */

#endif
