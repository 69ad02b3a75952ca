/*
 * Builds and parses the Windows version resource. versionInfoFromPairs checks the author's
 * KEY=VALUE pairs into a VersionInfo; encodeVersionInfo nests block() calls into a VS_VERSION_INFO
 * root holding fixedInfo's 52 bytes, a StringFileInfo section with one table named by tableKey,
 * and a VarFileInfo translation. decodeVersionInfo reverses this with NodeReader, which checks
 * every node's lengths against its parent before anything reads inside it.
 */
#include "version_info.h"

#include "byte_io.h"
#include "utf16_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

const uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
const uint32_t FIXED_STRUCT_VERSION = 0x00010000;
const uint32_t FIXED_FLAGS_MASK = 0x3F;
const uint32_t FIXED_OS_NT_WINDOWS32 = 0x00040004;
const uint32_t FIXED_TYPE_APP = 1;
const uint16_t FIXED_INFO_BYTES = 52;
const uint16_t BINARY_VALUE = 0, TEXT_VALUE = 1;
const size_t MAX_VALUE_UNITS = 256;
const char ROOT_KEY[] = "VS_VERSION_INFO";
const char STRINGS_KEY[] = "StringFileInfo";
const char VARS_KEY[] = "VarFileInfo";
const char TRANSLATION_KEY[] = "Translation";

size_t align4(size_t n) { return (n + 3) & ~size_t(3); }

// Little-endian UTF-16 with a terminating zero unit, the form keys and text values take in the
// resource.
std::string utf16Bytes(const std::u16string &text)
{
    std::string out;
    for (char16_t c : text)
        appendLe16(out, uint16_t(c));
    appendLe16(out, 0);
    return out;
}

std::u16string ascii16(const std::string &text) { return std::u16string(text.begin(), text.end()); }

/* One node: header, key, value and children, each on a 4-byte boundary.
 * wLength counts everything but the padding after the last child. */
std::string block(const std::string &key, uint16_t valueLength, uint16_t type, const std::string &value,
                  const std::vector<std::string> &children)
{
    // Six zero bytes reserve the header, filled in once the size is known; byte 5, the type's high
    // half, stays 0.
    std::string out(6, '\0');
    out += utf16Bytes(ascii16(key));
    out.resize(align4(out.size()), '\0');
    out += value;
    for (const std::string &child : children) {
        out.resize(align4(out.size()), '\0');
        out += child;
    }
    out[0] = char(out.size() & 0xFF);
    out[1] = char(out.size() >> 8);
    out[2] = char(valueLength & 0xFF);
    out[3] = char(valueLength >> 8);
    out[4] = char(type);
    return out;
}

std::string fixedInfo(const VersionInfo &info)
{
    auto high = [](const VersionNumber &v) { return (uint32_t(v[0]) << 16) | v[1]; };
    auto low = [](const VersionNumber &v) { return (uint32_t(v[2]) << 16) | v[3]; };
    std::string out;
    // Thirteen dwords make the 52 bytes of FIXED_INFO_BYTES; the zeros are the flags, file subtype
    // and the two date halves.
    for (uint32_t field : {FIXED_SIGNATURE, FIXED_STRUCT_VERSION, high(info.fileVersion), low(info.fileVersion),
                           high(info.productVersion), low(info.productVersion), FIXED_FLAGS_MASK, 0u,
                           FIXED_OS_NT_WINDOWS32, FIXED_TYPE_APP, 0u, 0u, 0u})
        appendLe32(out, field);
    return out;
}

std::string tableKey()
{
    // Eight hex digits plus the terminator; the two constants give "040904b0".
    char key[9];
    std::snprintf(key, sizeof key, "%04x%04x", VERSION_LANGUAGE, VERSION_CODEPAGE);
    return key;
}

bool sameKey(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/* One parsed node; `end` is where its wLength ends. */
struct Node {
    std::u16string key;
    uint16_t valueLength, type;
    // Byte offsets into the data; valueAt and childrenAt are 4-aligned, and childrenAt may lie at
    // or past end when there are no children.
    size_t valueAt, childrenAt, end;
};

class NodeReader {
public:
    explicit NodeReader(const std::string &data) : d_(data) {}

    std::optional<Node> read(size_t at, size_t limit, std::string *reason) const
    {
        if (at + 6 > limit)
            return refuse<std::optional<Node>>(reason, "a version block is cut short");
        Node n{};
        n.end = at + readLe16(bytesOf(d_) + at);
        n.valueLength = readLe16(bytesOf(d_) + at + 2);
        n.type = readLe16(bytesOf(d_) + at + 4);
        // A length under 6 is refused as well: a zero length would leave children() stepping in
        // place forever.
        if (n.end > limit || n.end < at + 6)
            return refuse<std::optional<Node>>(reason, "a version block's length runs past its parent");
        size_t p = at + 6;
        for (; p + 2 <= n.end && readLe16(bytesOf(d_) + p) != 0; p += 2)
            n.key += char16_t(readLe16(bytesOf(d_) + p));
        if (p + 2 > n.end)
            return refuse<std::optional<Node>>(reason, "a version block's key is not terminated");
        n.valueAt = align4(p + 2);
        // A text value counts UTF-16 units and a binary one bytes, so a 5-unit string spans 10
        // bytes.
        size_t valueBytes = n.type == TEXT_VALUE ? 2 * size_t(n.valueLength) : n.valueLength;
        if (n.valueAt + valueBytes > n.end)
            return refuse<std::optional<Node>>(reason, "a version block's value runs past the block");
        n.childrenAt = align4(n.valueAt + valueBytes);
        return n;
    }

    std::vector<Node> children(const Node &parent, std::string *reason, bool *ok) const
    {
        std::vector<Node> nodes;
        // The loop also stops once *ok is false, so after one failure every later children() call
        // returns nothing.
        for (size_t at = parent.childrenAt; at < parent.end && *ok;) {
            std::optional<Node> child = read(at, parent.end, reason);
            if (!child) {
                *ok = false;
                break;
            }
            nodes.push_back(*child);
            at = align4(child->end);
        }
        return nodes;
    }

    // Called only on text entries, whose 2 * valueLength bytes read() has checked; stops at the
    // first zero unit.
    std::u16string text(const Node &n) const
    {
        std::u16string value;
        for (size_t i = 0; i < n.valueLength; ++i) {
            char16_t c = char16_t(readLe16(bytesOf(d_) + n.valueAt + 2 * i));
            if (c == 0)
                break;
            value += c;
        }
        return value;
    }

private:
    const std::string &d_;
};

} // namespace

const std::vector<std::string> &versionInfoKeys()
{
    static const std::vector<std::string> KEYS = {"CompanyName",    "FileDescription",  "FileVersion",   "LegalCopyright",
                                                  "OriginalFilename", "ProductName", "ProductVersion"};
    return KEYS;
}

std::optional<VersionNumber> parseVersionNumber(const std::string &text)
{
    VersionNumber version{};
    size_t part = 0, at = 0;
    while (true) {
        size_t digits = 0;
        uint32_t value = 0;
        // At most six digits are read, so value cannot overflow before the 65535 test; "1.2" gives
        // {1, 2, 0, 0}, while "1.", ".1" and "1.2.3.4.5" are refused.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6) {
            value = value * 10 + uint32_t(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 0xFFFF || part == 4)
            return std::nullopt;
        version[part++] = uint16_t(value);
        if (at == text.size())
            return version;
        if (text[at++] != '.')
            return std::nullopt;
    }
}

std::string versionNumberText(const VersionNumber &v)
{
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

VersionInfo versionInfoFromPairs(const std::vector<std::string> &pairs, const std::string &outputName)
{
    std::vector<std::optional<std::string>> values(versionInfoKeys().size());
    for (const std::string &pair : pairs) {
        // Without '=' the whole pair is the key and npos rejects it below; keys match in any case
        // but are stored under their listed spelling.
        size_t equals = pair.find('=');
        std::string key = pair.substr(0, equals);
        auto known = std::find_if(versionInfoKeys().begin(), versionInfoKeys().end(),
                                  [&key](const std::string &k) { return sameKey(k, key); });
        if (equals == std::string::npos || known == versionInfoKeys().end())
            throw usageError("--version-info \"" + pair + "\": expected KEY=VALUE with KEY one of CompanyName, "
                             "FileDescription, FileVersion, LegalCopyright, OriginalFilename, ProductName, ProductVersion");
        // Each known key owns one slot, so a repeat in another case is refused too.
        std::optional<std::string> &slot = values[size_t(known - versionInfoKeys().begin())];
        if (slot)
            throw usageError("--version-info " + *known + " given twice");
        std::string value = pair.substr(equals + 1);
        std::string problem;
        std::optional<std::u16string> wide = utf8ToUtf16(value, &problem);
        if (!wide)
            throw usageError("--version-info " + *known + ": " + problem);
        // Length is in UTF-16 units, so a character above U+FFFF counts twice.
        if (wide->empty() || wide->size() > MAX_VALUE_UNITS)
            throw usageError("--version-info " + *known + " must hold 1 to " + std::to_string(MAX_VALUE_UNITS) +
                             " characters");
        if (std::any_of(wide->begin(), wide->end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
            throw usageError("--version-info " + *known + " holds a control character");
        slot = value;
    }

    auto slotOf = [&values](const char *key) -> std::optional<std::string> & {
        auto it = std::find(versionInfoKeys().begin(), versionInfoKeys().end(), key);
        return values[size_t(it - versionInfoKeys().begin())];
    };
    VersionInfo info;
    // Both versions are checked before either is copied into the other, so the message names the
    // key the author wrote.
    for (const char *key : {"FileVersion", "ProductVersion"}) {
        std::optional<std::string> &given = slotOf(key);
        if (given && !parseVersionNumber(*given))
            throw usageError(std::string("--version-info ") + key + " \"" + *given +
                             "\" is not a version like 1.2.3.4 (one to four numbers of 0 to 65535)");
    }
    std::optional<std::string> &file = slotOf("FileVersion"), &product = slotOf("ProductVersion");
    if (!file)
        file = product;
    if (!product)
        product = file;
    if (file) {
        info.fileVersion = *parseVersionNumber(*file);
        info.productVersion = *parseVersionNumber(*product);
    }
    if (!slotOf("OriginalFilename"))
        slotOf("OriginalFilename") = outputName;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i])
            info.strings.push_back({versionInfoKeys()[i], *values[i]});
    return info;
}

std::string encodeVersionInfo(const VersionInfo &info)
{
    std::vector<std::string> strings;
    for (const auto &entry : info.strings) {
        // Every value must be valid UTF-8; value.size() + 1 counts the terminator utf16Bytes
        // appends.
        std::u16string value = *utf8ToUtf16(entry.second);
        strings.push_back(block(entry.first, uint16_t(value.size() + 1), TEXT_VALUE, utf16Bytes(value), {}));
    }
    std::string table = block(tableKey(), 0, TEXT_VALUE, "", strings);
    std::string translation;
    appendLe16(translation, VERSION_LANGUAGE);
    appendLe16(translation, VERSION_CODEPAGE);
    std::string vars = block(VARS_KEY, 0, TEXT_VALUE,
                             "", {block(TRANSLATION_KEY, 4, BINARY_VALUE, translation, {})});
    // The fixed fields are the root's binary value, with StringFileInfo and VarFileInfo as its two
    // children.
    return block(ROOT_KEY, FIXED_INFO_BYTES, BINARY_VALUE, fixedInfo(info),
                 {block(STRINGS_KEY, 0, TEXT_VALUE, "", {table}), vars});
}

std::optional<VersionInfo> decodeVersionInfo(const std::string &data, std::string *reason)
{
    NodeReader reader(data);
    std::optional<Node> root = reader.read(0, data.size(), reason);
    if (!root)
        return std::nullopt;
    // read() has already kept the value inside the data, so the 52 bytes and the signature can be
    // read directly.
    if (root->key != ascii16(ROOT_KEY) || root->valueLength != FIXED_INFO_BYTES ||
        readLe32(bytesOf(data) + root->valueAt) != FIXED_SIGNATURE)
        return refuse<std::optional<VersionInfo>>(reason, "no VS_VERSION_INFO block with its fixed fields");
    VersionInfo info;
    const unsigned char *fixed = bytesOf(data) + root->valueAt;
    // Each dword stores its low half first, so number(8) reads offsets 10, 8, 14 and 12 for the
    // four parts.
    auto number = [fixed](size_t highAt) {
        return VersionNumber{readLe16(fixed + highAt + 2), readLe16(fixed + highAt), readLe16(fixed + highAt + 6),
                             readLe16(fixed + highAt + 4)};
    };
    info.fileVersion = number(8);
    info.productVersion = number(16);
    bool ok = true;
    // Other sections, such as VarFileInfo, are checked as nodes but not entered; entries from
    // every table are merged and binary entries skipped.
    for (const Node &section : reader.children(*root, reason, &ok)) {
        if (section.key != ascii16(STRINGS_KEY))
            continue;
        for (const Node &table : reader.children(section, reason, &ok))
            for (const Node &entry : reader.children(table, reason, &ok))
                if (entry.type == TEXT_VALUE)
                    info.strings.push_back({utf16ToUtf8(entry.key), utf16ToUtf8(reader.text(entry))});
    }
    // A structural error in any section, table or entry rejects the whole resource.
    if (!ok)
        return std::nullopt;
    return info;
}
