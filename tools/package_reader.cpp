/*
 * Examines a package file and builds a PackageReport. Input that is not a package throws, as do
 * failures of the system; every fault found inside a package is added to the report's problems
 * list instead. inspectPackage first requires a PE image holding exactly one configuration block.
 * It then decodes that block, its digest record and its resources, and runs checkTexts,
 * readMembers and checkRecord in that order. checkRecord depends on the decodes flags, CRCs and
 * payloadEnd that readMembers fills in. Members lie back to back from payloadOffset, and each
 * one's stored length gives the next one's start, so a member that fails leaves the ones after it
 * unlocated. Decoded members go to a scratch directory, which is either temporary and removed, or
 * the caller's.
 */
#include "package_reader.h"

#include "block_framing.h"
#include "block_stream.h"
#include "byte_io.h"
#include "display_text.h"
#include "member_names.h"
#include "package_block.h"
#include "stream_files.h"
#include "temp_cleanup.h"
#include "win1252.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

/* A private directory for decoded members, removed with everything in it
 * (also on interruption) unless the caller keeps the files. */
class ScratchDirectory {
public:
    // An empty keepIn gives an owned directory with a random name under the system temp directory,
    // registered and later removed. Any other keepIn is used as it stands and is neither created
    // nor removed here.
    explicit ScratchDirectory(const std::string &keepIn)
        : path_(keepIn.empty() ? (fs::temp_directory_path() / ("quorbell-" + randomSuffix())).string() : keepIn),
          owned_(keepIn.empty())
    {
        if (owned_) {
            registered_.emplace(path_);
            fs::create_directories(path_);
        }
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        if (owned_)
            fs::remove_all(path_, ignored);
    }
    // One file per role, named after the role, so two members never share a plain file.
    std::string file(MemberRole role) const { return (fs::path(path_) / (roleName(role) + std::string(".plain"))).string(); }

private:
    std::string path_;
    bool owned_;
    std::optional<RegisteredTemporary> registered_;
};

std::string describe(const MemberReport &m)
{
    return std::string(roleName(m.role)) + " '" + win1252ToUtf8(m.name) + "'";
}

// Builds one report per layout entry in layout order, skipping optional entries configured as 0. A
// member is packed when the package's packed flag is set or its layout marks it packedWhenStored.
std::vector<MemberReport> plannedMembers(const PackageConfig &c)
{
    bool packed = (c.flags & PKG_PACKED) != 0;
    std::vector<MemberReport> members;
    for (const MemberLayout &layout : MEMBER_LAYOUT) {
        uint32_t size = configMemberSize(c, layout.role);
        if (layout.optional && size == 0)
            continue;
        MemberReport m{};
        m.role = layout.role;
        m.name = fieldText(configField(c, layout.nameOffset));
        m.configuredSize = size;
        m.packed = packed || layout.packedWhenStored;
        members.push_back(m);
    }
    return members;
}

// Each name or text field must hold a NUL within its 64 bytes; a field without one gets that
// problem alone. Name fields then go through memberNameProblem and other texts through
// textProblem. Finally the member names are checked against each other, with the lead included
// only when leadSize is nonzero.
void checkTexts(PackageReport &r)
{
    const PackageConfig &c = r.config;
    for (const ConfigField &f : CONFIG_FIELDS) {
        if (f.kind != FIELD_NAME && f.kind != FIELD_TEXT)
            continue;
        const char(&bytes)[CONFIG_TEXT_BYTES] = configField(c, f.offset);
        if (!fieldTerminated(bytes)) {
            r.problems.push_back(std::string(f.name) + " fills all 64 bytes without a terminating NUL");
            continue;
        }
        std::string text = fieldText(bytes);
        /* The lead's name means nothing in a package without a lead. */
        bool used = !(f.offset == MEMBER_LAYOUT[ROLE_LEAD].nameOffset && c.leadSize == 0);
        std::optional<std::string> problem =
            f.kind == FIELD_NAME ? (used ? memberNameProblem(text) : std::nullopt) : textProblem(text);
        if (problem)
            r.problems.push_back(std::string(f.name) + " \"" + win1252ToUtf8(text) + "\" " + *problem);
    }
    std::string saver = fieldText(c.saverName), tail = fieldText(c.tailName), lead = fieldText(c.leadName);
    for (const std::string &clash : memberNameClashes(saver, tail, c.leadSize != 0 ? &lead : nullptr))
        r.problems.push_back(clash);
}

/* The package file as a source for the framing reader. */
const unsigned char *readPackageBytes(void *context, uint64_t offset, uint32_t count, unsigned char *scratch)
{
    // clear() resets the eof or fail state left by an earlier short read, so the seek works again.
    // A short read returns nullptr.
    std::ifstream &in = *static_cast<std::ifstream *>(context);
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char *>(scratch), count);
    return in.gcount() == std::streamsize(count) ? scratch : nullptr;
}

StreamFraming walkFileFraming(const std::string &path, uint64_t offset, uint64_t fileSize)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return walkStreamFraming(readPackageBytes, &in, offset, fileSize);
}

std::string framingProblem(const StreamFraming &f)
{
    // Returns an empty string for FRAMING_SOUND. Faults that concern one block are prefixed with
    // that block's offset.
    std::string block = "block at " + std::to_string(f.faultAt);
    switch (f.fault) {
    case FRAMING_SOUND:
        break;
    case FRAMING_NO_LAST_BLOCK:
        return "ends at the end of the file without a last block";
    case FRAMING_NO_MAGIC:
        return block + " has no block magic";
    case FRAMING_IMPOSSIBLE_LENGTH:
        return block + " has the impossible length " + std::to_string(f.faultLength);
    case FRAMING_PAST_END:
        return block + " runs past the end of the file";
    case FRAMING_UNREADABLE:
        return block + " cannot be read";
    case FRAMING_CHECKSUM:
        return block + " fails its checksum";
    case FRAMING_FIRST_BLOCK_SIZE:
        return "first block is " + std::to_string(f.faultLength) + " bytes, not " + std::to_string(LENGTH_BLOCK_BYTES);
    }
    return std::string();
}

// A stored member is its configured number of raw bytes, each XORed with its role's storedKey. The
// range check comes first: offset 5000 with size 200 in a 5100-byte file is a problem, and decodes
// stays false, which stops the walk.
void readStoredMember(PackageReport &r, MemberReport &m, const std::string &plainFile)
{
    m.storedLength = m.configuredSize;
    if (m.offset + m.configuredSize > r.fileSize) {
        r.problems.push_back(describe(m) + " needs " + std::to_string(m.configuredSize) + " bytes at " +
                             std::to_string(m.offset) + " but the file ends at " + std::to_string(r.fileSize));
        return;
    }
    bool complete = false;
    unsigned char key = MEMBER_LAYOUT[m.role].storedKey;
    m.plainCrc = crcOfFileRange(r.path, m.offset, m.configuredSize, key, &complete);
    m.decodes = complete;
    m.plainLength = m.configuredSize;
    if (!complete)
        r.problems.push_back(describe(m) + " cannot be read");
    // The plain bytes are written out only when readMembers passed a file name, which it does only
    // when the caller keeps the files. Otherwise only the CRC is taken.
    if (!plainFile.empty() && complete) {
        std::string bytes = readFileRange(r.path, m.offset, m.configuredSize);
        // XOR with the key, so with key 0x5a a byte 0x5a becomes 0x00.
        for (char &b : bytes)
            b = static_cast<char>(static_cast<unsigned char>(b) ^ key);
        std::ofstream plain(fs::u8path(plainFile), std::ios::binary);
        if (!plain.write(bytes.data(), std::streamsize(bytes.size())).flush())
            throw systemError("cannot write " + plainFile, errnoError());
        m.plainFile = plainFile;
    }
}

// Runs two independent passes. The framing walk checks the block structure and gives the framed
// and declared lengths. The decoder then writes the plain file and reports how many bytes it
// consumed. A framing fault is recorded, and decoding is still attempted.
void readPackedMember(PackageReport &r, MemberReport &m, const std::string &plainFile)
{
    StreamFraming framing = walkFileFraming(r.path, m.offset, r.fileSize);
    if (framing.fault == FRAMING_SOUND) {
        m.framedLength = framing.length;
        m.declaredLength = framing.declaredLength;
    } else {
        r.problems.push_back(describe(m) + ": stream at " + std::to_string(m.offset) + ": " + framingProblem(framing));
    }

    PlatformFile package = PlatformFile::openForReading(r.path);
    // Starts as a failed decode that consumed nothing. If the seek fails, the member therefore
    // counts as not decoding, with a stored length of 0.
    DecodeOutcome outcome{false, true, 0};
    {
        // The inner scope ends out's lifetime before the file's size and CRC are measured below.
        PlatformFile out = PlatformFile::create(plainFile);
        if (!out.valid())
            throw systemError("cannot create " + plainFile, errnoError());
        if (!package.valid())
            throw systemError("cannot read " + r.path, errnoError());
        if (package.seek(m.offset))
            outcome = decodeToFile(package, out);
        /* A full disk is no fault of the package's. */
        if (!outcome.ok && blockStream.writeFailed)
            throw systemError("cannot write " + plainFile, errnoError());
    }
    m.plainLength = regularFileSize(plainFile, EXIT_SYSTEM);
    bool complete = false;
    m.plainCrc = crcOfFileRange(plainFile, 0, m.plainLength, 0, &complete);
    m.plainFile = plainFile;
    m.storedLength = outcome.consumed;
    // Counts as decoded only when the decoder succeeded, no block failed and the CRC read covered
    // the whole plain file.
    m.decodes = outcome.ok && !outcome.blockFailed && complete;
    if (!m.decodes) {
        r.problems.push_back(describe(m) + ": stream at " + std::to_string(m.offset) + " does not decode");
        return;
    }
    if (m.declaredLength && *m.declaredLength != m.configuredSize)
        r.problems.push_back(describe(m) + " declares " + std::to_string(*m.declaredLength) +
                             " bytes but is configured as " + std::to_string(m.configuredSize));
    if (m.plainLength != m.configuredSize)
        r.problems.push_back(describe(m) + " decodes to " + std::to_string(m.plainLength) +
                             " bytes but is configured as " + std::to_string(m.configuredSize));
    // The next member starts at storedLength. If the decoder consumed 900 bytes but the blocks
    // span 1024, the next member would be read 124 bytes too early.
    if (m.framedLength && *m.framedLength != m.storedLength)
        r.problems.push_back(describe(m) + ": the decoder measures " + std::to_string(m.storedLength) +
                             " bytes but its blocks span " + std::to_string(*m.framedLength) +
                             ", so what follows would be read from the wrong place");
}

void readMembers(PackageReport &r, const std::string &keepPlainIn)
{
    const PackageConfig &c = r.config;
    r.members = plannedMembers(c);
    bool reachable = true;
    // An offset of 0 or less, or one past the file, stops the walk before it starts. An offset
    // inside the image is only reported, and the members are still read.
    if (c.payloadOffset <= 0 || uint64_t(c.payloadOffset) > r.fileSize) {
        r.problems.push_back("payloadOffset " + std::to_string(c.payloadOffset) + " lies outside the file");
        reachable = false;
    } else if (uint64_t(c.payloadOffset) < r.image.imageEnd) {
        r.problems.push_back("payloadOffset " + std::to_string(c.payloadOffset) +
                             " lies inside the executable image, which ends at " + std::to_string(r.image.imageEnd));
    }

    if (!reachable)
        return;
    ScratchDirectory scratch(keepPlainIn);
    // Each member starts where the one before it ended: with payloadOffset 8192 and a first member
    // storing 1000 bytes, the second starts at 9192.
    uint64_t next = uint64_t(c.payloadOffset);
    for (MemberReport &m : r.members) {
        m.reached = reachable;
        if (!reachable)
            continue;
        m.offset = next;
        // A start beyond INT32_MAX is reported, and this member and all the ones after it stay
        // unreached.
        if (next > uint64_t(INT32_MAX)) {
            r.problems.push_back(describe(m) + " starts at " + std::to_string(next) +
                                 ", beyond the 2 GiB the installer can seek to");
            reachable = false;
            continue;
        }
        if (m.packed)
            readPackedMember(r, m, scratch.file(m.role));
        else
            readStoredMember(r, m, keepPlainIn.empty() ? std::string() : scratch.file(m.role));
        // Without keepPlainIn the scratch directory is removed on return, so no path into it is
        // left in the report.
        if (keepPlainIn.empty())
            m.plainFile.clear();
        reachable = m.decodes;
        next += m.storedLength;
    }
    // Reports only the first unreached member, since all the ones after it failed for the same
    // reason.
    for (const MemberReport &m : r.members)
        if (!m.reached) {
            r.problems.push_back(std::string("the members from ") + roleName(m.role) +
                                 " on cannot be located: the one before failed");
            break;
        }
    // payloadEnd is set only when every member was located and decoded.
    if (reachable)
        r.payloadEnd = next;
}

// A damaged record yields that one problem, and an absent record yields none. Only a present
// record is compared.
void checkRecord(PackageReport &r)
{
    if (r.recordState == RecordState::DAMAGED) {
        r.problems.push_back("the digest record is damaged");
        return;
    }
    if (r.recordState != RecordState::PRESENT)
        return;
    if (r.blockMatches && !*r.blockMatches)
        r.problems.push_back("the configuration block differs from the digest record (CRC-32 " +
                             hex32(r.blockCrc) + ", recorded " + hex32(r.record.blockCrc) + ")");
    for (MemberReport &m : r.members) {
        if (!m.decodes)
            continue;
        // Only decoded members are compared; the others keep crcMatches empty, which the output
        // shows as null or "-".
        m.crcMatches = m.plainCrc == r.record.memberCrc[m.role];
        if (!*m.crcMatches)
            r.problems.push_back(describe(m) + ": contents differ from the digest record (CRC-32 " + hex32(m.plainCrc) +
                                 ", recorded " + hex32(r.record.memberCrc[m.role]) + ")");
    }
    // Without a positive payloadOffset there is no payload start to check the recorded length
    // against.
    if (r.config.payloadOffset <= 0)
        return;
    uint64_t start = uint64_t(r.config.payloadOffset);
    uint64_t recordedEnd = start + r.record.payloadLength;
    // With a start of 4096, a recorded length of 10000 and a 12000-byte file, the message says the
    // file ends 7904 bytes after the start.
    if (recordedEnd > r.fileSize) {
        r.problems.push_back("the payload is recorded as " + std::to_string(r.record.payloadLength) +
                             " bytes but the file ends " + std::to_string(r.fileSize - start) + " bytes after its start");
        return;
    }
    if (r.payloadEnd && *r.payloadEnd != recordedEnd)
        r.problems.push_back("the members end at " + std::to_string(*r.payloadEnd) +
                             " but the digest record puts the payload's end at " + std::to_string(recordedEnd));
    bool complete = false;
    // The payload CRC covers the recorded length from payloadOffset, whatever the member walk
    // found.
    r.payloadCrcMatches = crcOfFileRange(r.path, start, r.record.payloadLength, 0, &complete) == r.record.payloadCrc;
    if (!*r.payloadCrcMatches)
        r.problems.push_back("the payload differs from the digest record");
}

} // namespace

// Role values index MEMBER_LAYOUT directly.
const char *roleName(MemberRole role) { return MEMBER_LAYOUT[role].roleName; }

PackageReport inspectPackage(const std::string &path, const std::string &keepPlainIn)
{
    PackageReport r{};
    r.path = path;
    r.fileSize = regularFileSize(path, EXIT_USAGE);
    std::string reason;
    std::optional<PeImage> image = parsePeImageFile(path, r.fileSize, &reason);
    if (!image)
        throw checkError(path + ": not a Windows executable (" + reason + ")");
    r.image = *image;

    std::string imageBytes = readFileRange(path, 0, r.image.imageEnd);
    // Only the image's bytes are searched for the block, not the payload after them.
    std::vector<uint64_t> blocks = findBlocks(imageBytes, r.image.imageEnd);
    if (blocks.empty())
        throw checkError(path + ": not a Quorbell package (no configuration block in the image)");
    // Several occurrences of the signature leave the block ambiguous, so inspection refuses rather
    // than picking one.
    if (blocks.size() > 1)
        throw checkError(path + ": the configuration block's signature occurs " + std::to_string(blocks.size()) +
                         " times in the image");
    r.blockOffset = blocks[0];
    unsigned char plain[CONFIG_BYTES];
    unscrambleBlock(bytesOf(imageBytes) + r.blockOffset, plain);
    r.config = decodePlainBlock(plain);
    r.blockCrc = configBlockCrc(plain);
    r.recordState = readDigestRecord(plain, &r.record);
    // Only records of version 2 and above are compared with the block. Otherwise blockMatches
    // stays empty, and the outputs leave the block CRC out.
    if (r.recordState == RecordState::PRESENT && r.record.version >= 2)
        r.blockMatches = blockMatchesRecord(plain, &r.record);
    // Resources are inspected before the early return for a bare installer, so they are still
    // reported.
    r.resources = inspectResources(imageBytes, r.problems);

    /* A bare installer has nothing else worth reporting. */
    if (r.config.payloadOffset == 0) {
        r.problems.push_back("payloadOffset is 0: an installer without a package");
        return r;
    }
    // checkRecord has to run last, because it reads the decodes flags, CRCs and payloadEnd that
    // readMembers sets.
    checkTexts(r);
    readMembers(r, keepPlainIn);
    checkRecord(r);
    return r;
}
