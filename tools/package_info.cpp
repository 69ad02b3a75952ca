/*
 * Renders the PackageReport that inspection produces in three forms: a JSON document, a multi-line
 * text report and verify's one-line summary. Configuration fields are walked through the
 * CONFIG_FIELDS table, and each one is turned into a value according to its kind. Members become
 * either JSON objects or rows of a column-aligned table. Both forms share flagNames,
 * recordStateName and bytesAfterPayload, so they agree on names and numbers. Package strings pass
 * through win1252ToUtf8 or validUtf8 before output. verifySummary dereferences payloadEnd, so it
 * only suits reports in which every member was located.
 */
#include "package_info.h"

#include "display_text.h"
#include "install_summary.h"
#include "package_block.h"
#include "win1252.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using nlohmann::json;

namespace {

// Writes two lowercase hex digits per byte, so {0x0a, 0xff} becomes "0aff". The three-byte pair
// buffer holds exactly two digits plus the NUL that snprintf writes.
std::string hexBytes(const uint8_t *bytes, size_t count)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// Gets the field's text through fieldText, then converts it from Windows-1252 to UTF-8 for output.
std::string text(const char (&field)[CONFIG_TEXT_BYTES]) { return win1252ToUtf8(fieldText(field)); }

// Names only the two known bits. Any other set bit shows only in the numeric value. Flags of 0
// give an empty array, and both bits set give ["PKG_PACKED", "PKG_QUIET"].
json flagNames(uint32_t flags)
{
    json names = json::array();
    if (flags & PKG_PACKED)
        names.push_back("PKG_PACKED");
    if (flags & PKG_QUIET)
        names.push_back("PKG_QUIET");
    return names;
}

const char *recordStateName(RecordState state)
{
    // Any state other than PRESENT or DAMAGED is reported as "absent".
    return state == RecordState::PRESENT ? "present" : state == RecordState::DAMAGED ? "damaged" : "absent";
}

// Emits one key per CONFIG_FIELDS entry, named after the field and read from the struct's raw
// bytes at the field's offset.
json configJson(const PackageConfig &c)
{
    json j;
    for (const ConfigField &f : CONFIG_FIELDS) {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&c) + f.offset;
        switch (f.kind) {
        case FIELD_OFFSET:
            // The cast to int32_t makes a value with its top bit set appear as a negative number
            // instead of a large unsigned one.
            j[f.name] = int32_t(configInteger(c, f.offset));
            break;
        case FIELD_FLAGS:
            // The flags field adds a second key, "flagNames", next to its numeric value.
            j["flagNames"] = flagNames(configInteger(c, f.offset));
            j[f.name] = configInteger(c, f.offset);
            break;
        case FIELD_SIZE:
            j[f.name] = configInteger(c, f.offset);
            break;
        case FIELD_SIGNATURE:
            // strnlen stops at the first NUL or at the field's size, whichever comes first, so a
            // signature that fills its whole field is not read past its end.
            j[f.name] = win1252ToUtf8(std::string(reinterpret_cast<const char *>(bytes),
                                                  strnlen(reinterpret_cast<const char *>(bytes), f.size)));
            break;
        case FIELD_NAME:
        case FIELD_TEXT:
            j[f.name] = text(configField(c, f.offset));
            break;
        case FIELD_BYTES:
        case FIELD_RECORD:
            // Bytes and records are shown as hex over the field's full size, NULs included.
            j[f.name] = hexBytes(bytes, f.size);
            break;
        }
    }
    return j;
}

json memberJson(const MemberReport &m)
{
    // Keys that only make sense once a member was reached, decoded or compared are set to null
    // otherwise, so every member object carries the same set of keys.
    json j{
        {"role", roleName(m.role)},
        {"name", win1252ToUtf8(m.name)},
        {"size", m.configuredSize},
        {"mode", m.packed ? "packed" : "stored"},
        {"reached", m.reached},
        {"decodes", m.decodes},
    };
    j["offset"] = m.reached ? json(m.offset) : json(nullptr);
    // A stored member's length equals its configured size, so a packed length is given only for
    // packed members that decoded.
    j["packedLength"] = m.packed && m.decodes ? json(m.storedLength) : json(nullptr);
    j["crc32"] = m.decodes ? json(hex32(m.plainCrc)) : json(nullptr);
    // Null when no digest record comparison filled the optional.
    j["crcMatches"] = m.crcMatches ? json(*m.crcMatches) : json(nullptr);
    return j;
}

std::string yesNo(bool value) { return value ? "yes" : "no"; }

/* The member table's cells as shown; its columns are as wide as their
 * widest cell, measured in terminal columns. */
std::vector<std::string> memberCells(const MemberReport &m)
{
    // Uses "-" wherever the JSON form has null. " ok" or " WRONG" is added to the CRC only when it
    // was compared against a record.
    std::string offset = m.reached ? std::to_string(m.offset) : "-";
    std::string packedLength = m.packed && m.decodes ? std::to_string(m.storedLength) : "-";
    std::string crc = !m.decodes ? "-" : hex32(m.plainCrc) + (m.crcMatches ? (*m.crcMatches ? " ok" : " WRONG") : "");
    return {roleName(m.role), win1252ToUtf8(m.name), std::to_string(m.configuredSize), offset,
            m.packed ? "packed" : "stored", packedLength, yesNo(m.decodes), crc};
}

std::string memberTable(const std::vector<MemberReport> &members)
{
    // RIGHT_ALIGNED runs parallel to header, and only the numeric columns (size, offset and packed
    // len) are right-aligned.
    const std::vector<std::string> header = {"role", "name", "size", "offset", "mode", "packed len", "decodes", "crc-32"};
    const bool RIGHT_ALIGNED[] = {false, false, true, true, false, true, false, false};
    std::vector<std::vector<std::string>> rows = {header};
    for (const MemberReport &m : members)
        rows.push_back(memberCells(m));
    // Widths take the header and every row into account. displayWidth counts terminal columns, so
    // a non-ASCII name does not shift the columns after it.
    std::vector<size_t> widths(header.size(), 0);
    for (const auto &row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    std::string table;
    for (const auto &row : rows) {
        // The leading space plus each cell's separating space indents every line by two spaces.
        std::string line = " ";
        for (size_t i = 0; i < row.size(); ++i) {
            bool last = i + 1 == row.size();
            // The last column is left-aligned and left unpadded, so no line ends in trailing
            // spaces.
            line += " " + (RIGHT_ALIGNED[i] ? padLeft(row[i], widths[i]) : last ? row[i] : padRight(row[i], widths[i]));
        }
        table += line + "\n";
    }
    return table;
}

/* Appended streams go into the saver's file and share its name field. */
bool firstWithItsName(const MemberLayout &member)
{
    // Compares addresses, so the result is true only for the earliest MEMBER_LAYOUT entry that
    // uses this nameOffset. The final false is reached only for a member that is not in
    // MEMBER_LAYOUT.
    for (const MemberLayout &earlier : MEMBER_LAYOUT)
        if (earlier.nameOffset == member.nameOffset)
            return &earlier == &member;
    return false;
}

// Zero when the payload's end is unknown. Otherwise, with fileSize 1000 and payloadEnd 960, it
// gives 40.
uint64_t bytesAfterPayload(const PackageReport &r) { return r.payloadEnd ? r.fileSize - *r.payloadEnd : 0; }

} // namespace

json reportJson(const PackageReport &r)
{
    json members = json::array();
    for (const MemberReport &m : r.members)
        members.push_back(memberJson(m));
    // Details come only with a present record. The block CRC is added only when blockMatches was
    // set, which inspection does only for record versions 2 and above.
    json record{{"state", recordStateName(r.recordState)}};
    if (r.recordState == RecordState::PRESENT) {
        record["version"] = r.record.version;
        if (r.blockMatches) {
            record["blockCrc32"] = hex32(r.record.blockCrc);
            record["blockCrcMatches"] = *r.blockMatches;
        }
        record["payloadLength"] = r.record.payloadLength;
        record["payloadCrc32"] = hex32(r.record.payloadCrc);
        record["payloadCrcMatches"] = r.payloadCrcMatches ? json(*r.payloadCrcMatches) : json(nullptr);
    }
    return json{
        {"formatVersion", INFO_JSON_FORMAT_VERSION},
        {"summary", installSummary(r)},
        {"file", validUtf8(r.path)},
        {"fileSize", r.fileSize},
        {"image", {{"pe32Plus", r.image.pe32Plus},
                   {"machine", r.image.machine},
                   {"imageEnd", r.image.imageEnd},
                   {"certificateOffset", r.image.certificateOffset},
                   {"certificateSize", r.image.certificateSize}}},
        {"blockOffset", r.blockOffset},
        {"config", configJson(r.config)},
        {"digestRecord", record},
        {"members", members},
        {"resources", resourcesJson(r.resources)},
        {"payloadEnd", r.payloadEnd ? json(*r.payloadEnd) : json(nullptr)},
        {"bytesAfterPayload", bytesAfterPayload(r)},
        {"problems", r.problems},
    };
}

std::string reportText(const PackageReport &r)
{
    const PackageConfig &c = r.config;
    // Sections follow in a fixed order: summary, file and image, configuration, digest record,
    // member table, payload, resources, certificate, then one line per problem.
    std::string out = validUtf8(r.path) + ": " + installSummary(r) + "\n";
    out += "file: " + std::to_string(r.fileSize) + " bytes, " + (r.image.pe32Plus ? "PE32+" : "PE32") +
                      " image ending at " + std::to_string(r.image.imageEnd) + ", block at " +
                      std::to_string(r.blockOffset) + "\n";
    // Shows the flags as hex followed by the names of the known bits that are set.
    std::string flags = hex32(c.flags);
    for (const auto &name : flagNames(c.flags))
        flags += " " + name.get<std::string>();
    // Pads each label to 14 columns, so the values line up.
    auto line = [&out](const char *label, const std::string &value) { out += "  " + padRight(label, 14) + " " + value + "\n"; };
    auto quoted = [](const char (&field)[CONFIG_TEXT_BYTES]) { return "\"" + text(field) + "\""; };
    out += "configuration:\n";
    /* The offset and flags, then each member's size and name in package
     * order, then the texts. */
    for (const ConfigField &f : CONFIG_FIELDS)
        if (f.kind == FIELD_OFFSET)
            line(f.name, std::to_string(int32_t(configInteger(c, f.offset))));
    for (const ConfigField &f : CONFIG_FIELDS)
        if (f.kind == FIELD_FLAGS)
            line(f.name, flags);
    // Prints a size for every layout entry, including optional ones configured as 0, which the
    // member table leaves out.
    for (const MemberLayout &m : MEMBER_LAYOUT)
        line(configFieldAt(m.sizeOffset).name, std::to_string(configInteger(c, m.sizeOffset)));
    // Prints each name field once, even where several layout entries share it.
    for (const MemberLayout &m : MEMBER_LAYOUT)
        if (firstWithItsName(m))
            line(configFieldAt(m.nameOffset).name, quoted(configField(c, m.nameOffset)));
    for (const ConfigField &f : CONFIG_FIELDS)
        if (f.kind == FIELD_TEXT)
            line(f.name, quoted(configField(c, f.offset)));
    std::string record = recordStateName(r.recordState);
    if (r.recordState == RecordState::PRESENT) {
        record += " (version " + std::to_string(r.record.version) + "): payload " +
                  std::to_string(r.record.payloadLength) + " bytes, CRC-32 " + hex32(r.record.payloadCrc) +
                  (r.payloadCrcMatches ? (*r.payloadCrcMatches ? " ok" : " WRONG") : "");
        if (r.blockMatches)
            record += "; block CRC-32 " + hex32(r.record.blockCrc) + (*r.blockMatches ? " ok" : " WRONG");
    }
    line("digest record", record);
    out += "members:\n" + memberTable(r.members);
    // The payload's length is its end minus payloadOffset: an offset of 4096 and an end of 10096
    // give 6000 bytes.
    if (r.payloadEnd)
        out += "payload: " + std::to_string(*r.payloadEnd - uint64_t(c.payloadOffset)) + " bytes, ends at " +
               std::to_string(*r.payloadEnd) + "; " + std::to_string(bytesAfterPayload(r)) + " bytes after it\n";
    out += resourcesText(r.resources);
    // An offset of 0 means the image has no certificate table, so no line is printed for it.
    if (r.image.certificateOffset != 0)
        out += "certificate table: " + std::to_string(r.image.certificateSize) + " bytes at " +
               std::to_string(r.image.certificateOffset) + "\n";
    for (const std::string &problem : r.problems)
        out += "problem: " + problem + "\n";
    return out;
}

std::string verifySummary(const PackageReport &r)
{
    const PackageConfig &c = r.config;
    std::string summary = validUtf8(r.path) + ": OK: " + ((c.flags & PKG_PACKED) ? "packed" : "stored") + ", " +
                          std::to_string(r.members.size()) + " members, payload " +
                          std::to_string(*r.payloadEnd - uint64_t(c.payloadOffset)) + " bytes at " +
                          std::to_string(c.payloadOffset);
    // Picks one of three phrasings: block and members checked, members only, or no record, in
    // which case only framing and lengths were checked.
    if (r.recordState == RecordState::PRESENT && r.blockMatches)
        summary += ", the block, every member and the payload match the digest record";
    else if (r.recordState == RecordState::PRESENT)
        summary += ", every member and the payload match the digest record";
    else
        summary += ", no digest record (another producer): framing and lengths checked only";
    // Mentions trailing bytes only when there are some.
    if (uint64_t after = bytesAfterPayload(r))
        summary += ", " + std::to_string(after) + " bytes after the payload";
    return summary;
}
