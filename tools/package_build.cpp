/*
 * Builds a package in a fixed order. It checks the options and inputs, reads and optionally brands
 * the stub, fills in the stub's config, and checks member start offsets that are already known. It
 * then writes the stub and members to a temporary file and records each member's CRC. Next it CRCs
 * the payload as written and writes the scrambled block with its digest record at the stub's block
 * offset. If the stub was branded, it fixes the PE checksum. Finally it re-reads the file through
 * inspectPackage and only then replaces the output. Every refusal before commit leaves the
 * temporary file to be removed.
 */
#include "package_build.h"

#include "block_stream.h"
#include "byte_io.h"
#include "crc32.h"
#include "digest_record.h"
#include "member_names.h"
#include "package_block.h"
#include "package_reader.h"
#include "pe_image.h"
#include "pe_resources.h"
#include "pe_signature.h"
#include "saver_checks.h"
#include "stream_files.h"
#include "system_paths.h"
#include "temp_cleanup.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Member and payload lengths are stored as 32-bit values, so this is the largest either can be.
const uint64_t MAX_MEMBER_BYTES = 0xFFFFFFFFu;
const size_t COPY_CHUNK_BYTES = 1 << 16;

struct Input {
    MemberRole role;
    std::string path;
    uint32_t size;
    // True when the member goes through encodeToFile; false when it is XORed with its role's
    // stored key.
    bool packed;
};

struct Stub {
    std::string bytes;
    // Byte offset of the block's start in bytes, found once and reused when the finished block is
    // written back.
    uint64_t blockOffset;
    PackageConfig config;
    // Count returned by dropCertificateTable; when nonzero, buildPackage notes that the signature
    // was dropped.
    uint64_t droppedSignatureBytes;
};

const char *optionOf(MemberRole role)
{
    // Indexed by role; both appended-stream roles share the one repeatable option.
    static const char *const OPTIONS[ROLE_COUNT] = {"--lead", "--saver", "--append", "--append", "--tail"};
    return OPTIONS[role];
}

uint32_t memberSize(const std::string &path, MemberRole role)
{
    uint64_t size = regularFileSize(path, EXIT_USAGE);
    if (size > MAX_MEMBER_BYTES)
        throw usageError(std::string(optionOf(role)) + " " + path + " is " + std::to_string(size) +
                         " bytes; a member holds at most 4 GiB - 1");
    // An optional member's size slot doubles as its presence flag, so an empty lead or appended
    // file would read back as absent.
    if (MEMBER_LAYOUT[role].optional && size == 0)
        throw usageError(std::string(optionOf(role)) + " " + path +
                         " is empty; an empty lead or appended stream cannot be stored (size 0 means absent)");
    return uint32_t(size);
}

std::string memberName(const std::optional<std::string> &given, const std::string &path, const char *option)
{
    // Without an explicit name, the member is named after the input file's last path component.
    std::string utf8 = given ? *given : fs::u8path(path).filename().u8string();
    std::string what = std::string(option) + "-name";
    std::string name = configTextFromUtf8(utf8, what);
    if (std::optional<std::string> problem = memberNameProblem(name))
        throw usageError(what + " \"" + utf8 + "\" " + *problem);
    return name;
}

std::string messageText(const std::optional<std::string> &given, const char *option, const std::string &fallback)
{
    // An absent option yields the fallback unchecked. Only user-given text is converted and
    // validated.
    if (!given)
        return fallback;
    std::string text = configTextFromUtf8(*given, option);
    if (std::optional<std::string> problem = textProblem(text))
        throw usageError(std::string(option) + " text " + *problem);
    return text;
}

Stub readStub(const std::string &path)
{
    if (!fs::exists(fs::u8path(path)))
        throw usageError("stub " + path + " does not exist (build the win32 preset, or name one with --stub)");
    // The stub's size becomes payloadOffset, which fillConfig stores as int32_t, so a larger stub
    // could not be addressed.
    if (regularFileSize(path, EXIT_USAGE) > uint64_t(INT32_MAX))
        throw usageError("stub " + path + " is too large: payloadOffset would not fit a signed 32-bit value");
    Stub stub;
    stub.bytes = readWholeFile(path, EXIT_USAGE);
    std::string reason;
    std::optional<PeImage> image = parsePeImage(stub.bytes, &reason);
    if (!image)
        throw usageError("stub " + path + " is not a Windows executable (" + reason + ")");
    // The certificate table is removed before the signature search, so the rest of the work sees
    // the stub without it.
    stub.droppedSignatureBytes = dropCertificateTable(stub.bytes, *image);
    std::vector<uint64_t> blocks = findBlocks(stub.bytes, stub.bytes.size());
    // Zero matches means no block to fill. Two or more make the block ambiguous, and the installer
    // reading it back could pick the wrong one.
    if (blocks.size() != 1)
        throw usageError("stub " + path + ": the configuration block was found " + std::to_string(blocks.size()) +
                         " times, not once");
    stub.blockOffset = blocks[0];
    stub.config = decodeBlock(bytesOf(stub.bytes) + stub.blockOffset);
    // A fresh stub has payloadOffset 0. Anything else means it is already a package.
    if (stub.config.payloadOffset != 0)
        throw usageError("stub " + path + " already carries a payload (payloadOffset " +
                         std::to_string(stub.config.payloadOffset) + ")");
    // Bytes past the PE image's end are treated as an existing payload, even when the block says
    // none.
    if (stub.bytes.size() > image->imageEnd)
        throw usageError("stub " + path + " already carries a payload (" +
                         std::to_string(stub.bytes.size() - image->imageEnd) + " bytes after its image)");
    return stub;
}

/* The author's icon and version information, put into the stub's
 * resources; the block sits in .data, before them, and stays where it was. */
void brandStub(Stub &stub, const BuildOptions &o)
{
    stub.bytes = brandInstaller(stub.bytes, o.branding, fs::u8path(o.output).filename().u8string());
    // Rewritten resources could contain the signature's bytes, so the block is searched for again
    // over the new image.
    std::vector<uint64_t> blocks = findBlocks(stub.bytes, stub.bytes.size());
    if (blocks.size() != 1)
        throw usageError("the icon or version information holds the configuration block's signature; "
                         "the package could not be read back");
    // The block's offset was recorded from the unbranded stub and is written to later, so the
    // block must not have moved.
    if (blocks[0] != stub.blockOffset)
        throw checkError("the configuration block moved while the resources were rewritten");
}

/* The inputs in package order; sizes checked, nothing read yet. */
std::vector<Input> collectInputs(const BuildOptions &o)
{
    if (o.appends.size() > MAX_APPENDED_STREAMS)
        throw usageError("--append given " + std::to_string(o.appends.size()) + " times; a package holds at most " +
                         std::to_string(MAX_APPENDED_STREAMS) + " appended streams");
    if (!o.lead && o.leadName)
        throw usageError("--lead-name needs --lead");
    // Indexed by role, so the MEMBER_LAYOUT loop below visits inputs in package order; null
    // entries are roles that were not given.
    const std::string *paths[ROLE_COUNT] = {o.lead ? &*o.lead : nullptr, &o.saver,
                                            o.appends.size() > 0 ? &o.appends[0] : nullptr,
                                            o.appends.size() > 1 ? &o.appends[1] : nullptr, &o.tail};
    std::vector<Input> inputs;
    for (const MemberLayout &layout : MEMBER_LAYOUT)
        if (const std::string *path = paths[layout.role])
            inputs.push_back({layout.role, *path, memberSize(*path, layout.role), !o.stored || layout.packedWhenStored});
    return inputs;
}

void fillConfig(PackageConfig &c, const BuildOptions &o, const std::vector<Input> &inputs, uint64_t payloadOffset)
{
    c.payloadOffset = int32_t(payloadOffset);
    // Every size slot is cleared first, so a role with no input reads as 0, meaning absent, even
    // if the stub's block held another value.
    for (const MemberLayout &layout : MEMBER_LAYOUT)
        setConfigInteger(c, layout.sizeOffset, 0);
    for (const Input &in : inputs)
        setConfigInteger(c, MEMBER_LAYOUT[in.role].sizeOffset, in.size);
    // A stored build leaves PKG_PACKED clear.
    c.flags = (o.stored ? 0 : PKG_PACKED) | (o.quiet ? PKG_QUIET : 0);

    std::string saver = memberName(o.saverName, o.saver, "--saver");
    std::string tail = memberName(o.tailName, o.tail, "--tail");
    // With no lead, the lead name stays empty and takes no part in the clash check.
    std::string lead = o.lead ? memberName(o.leadName, *o.lead, "--lead") : std::string();
    if (!memberNameClashes(saver, tail, o.lead ? &lead : nullptr).empty())
        throw usageError("member names must differ (Windows ignores case): one file would overwrite another");
    setFieldText(c.saverName, saver);
    setFieldText(c.tailName, tail);
    setFieldText(c.leadName, lead);
    setFieldText(c.confirmText, messageText(o.confirm, "--confirm", ""));
    setFieldText(c.successText, messageText(o.success, "--success", ""));
    // Only the failure message has a non-empty default.
    setFieldText(c.failureText, messageText(o.failure, "--failure", DEFAULT_FAILURE_TEXT));
    setFieldText(c.progressText, messageText(o.progress, "--progress", ""));
}

/* The installer keeps its position in a signed 32-bit offset, so every
 * member must start below 2 GiB; the record keeps the payload's length in
 * 32 bits. */
void checkMemberStart(uint64_t offset, MemberRole role)
{
    // For example, a member starting at 2147483648 is refused, while one starting at 2147483647 is
    // allowed.
    if (offset > uint64_t(INT32_MAX))
        throw usageError(std::string("the package is too large: the ") + roleName(role) + " would start at " +
                         std::to_string(offset) + ", beyond the 2 GiB the installer can seek to");
}

/* The whole output path ends up removed unless the build is committed,
 * also when the build is interrupted. */
class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::string &output)
    {
        fs::path target = fs::u8path(output);
        fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        if (!fs::is_directory(directory))
            throw usageError("output directory " + directory.u8string() + " does not exist");
        // A random suffix is drawn until the name is unused, so an existing file is never reused
        // as the temporary.
        do
            path_ = (directory / (target.filename().u8string() + ".tmp-" + randomSuffix())).u8string();
        while (fs::exists(fs::u8path(path_)));
        // Registering the path lets the interrupt cleanup installed by the command remove it if
        // the process is stopped mid-build.
        registered_.emplace(path_);
    }
    ~TemporaryOutput()
    {
        std::error_code ignored;
        // An empty path marks a committed build, whose file now lives at the output and must stay.
        if (!path_.empty())
            fs::remove(fs::u8path(path_), ignored);
    }
    const std::string &path() const { return path_; }
    void commit(const std::string &output)
    {
        std::error_code error;
        // If replacement fails, path_ is still set, so the destructor removes the temporary.
        if (!replaceFile(path_, output, &error))
            throw systemError("cannot write " + output, error);
        path_.clear();
        registered_.reset();
    }

private:
    std::string path_;
    std::optional<RegisteredTemporary> registered_;
};

/* An output that can never be written, refused before any work: one that
 * names no file, or a folder. */
void checkOutputPath(const std::string &output)
{
    // An empty path, or one whose filename part is empty (such as a trailing separator), names no
    // file to create.
    if (output.empty() || fs::u8path(output).filename().empty())
        throw usageError("-o \"" + output + "\" names no file");
    if (fs::is_directory(fs::u8path(output)))
        throw systemError("cannot write " + output, std::make_error_code(std::errc::is_a_directory));
}

uint32_t writeStoredMember(const Input &in, PlatformFile &out, const std::string &shownAs)
{
    // Each member's CRC covers its plain bytes: it is updated before the chunk is XORed with the
    // role's key.
    unsigned char key = MEMBER_LAYOUT[in.role].storedKey;
    std::ifstream file(fs::u8path(in.path), std::ios::binary);
    std::vector<unsigned char> chunk(COPY_CHUNK_BYTES);
    uint32_t crc = 0;
    uint64_t left = in.size;
    // Stops at EOF too. A file that shrank since its size was taken leaves left above zero, while
    // extra bytes from a grown file are never read.
    while (left > 0 && file) {
        size_t want = left < COPY_CHUNK_BYTES ? size_t(left) : COPY_CHUNK_BYTES;
        file.read(reinterpret_cast<char *>(chunk.data()), std::streamsize(want));
        size_t got = size_t(file.gcount());
        crc = crc32Update(crc, chunk.data(), got);
        for (size_t i = 0; i < got; ++i)
            chunk[i] ^= key;
        if (!out.writeAll(chunk.data(), got))
            throw systemError("cannot write " + shownAs, errnoError());
        left -= got;
    }
    if (left != 0)
        throw usageError(in.path + " changed while it was read");
    return crc;
}

uint32_t writePackedMember(const Input &in, PlatformFile &out, const std::string &shownAs, bool best)
{
    bool complete = false;
    // The CRC comes from a separate pass over the first in.size bytes; complete is false when
    // fewer could be read.
    uint32_t crc = crcOfFileRange(in.path, 0, in.size, 0, &complete);
    PlatformFile file = PlatformFile::openForReading(in.path);
    if (!complete || !file.valid())
        throw usageError(in.path + ": cannot be read");
    if (!encodeToFile(file, out, in.size, best)) {
        std::error_code error = errnoError();
        // The block stream's flag tells an output failure apart from an input that could not be
        // read or changed while it was packed.
        if (blockStream.writeFailed)
            throw systemError("cannot write " + shownAs, error);
        throw usageError(in.path + ": cannot be read (it changed while it was packed?)");
    }
    return crc;
}

/* Writes stub and payload; returns the record of what was written. The
 * stub's block is written as it stands: writeBlock fills it in once the
 * record is known. */
DigestRecord writePackage(const std::string &path, const std::string &shownAs, const Stub &stub,
                          const std::vector<Input> &inputs, bool best)
{
    // Zero-initialized, so roles with no input keep a CRC of 0.
    DigestRecord record{};
    PlatformFile out = PlatformFile::create(path);
    if (!out.valid())
        throw systemError("cannot create " + path, errnoError());
    const std::string &image = stub.bytes;
    // The stub is written with its original block, and writeBlock overwrites it later at
    // blockOffset.
    if (!out.writeAll(image.data(), image.size()))
        throw systemError("cannot write " + shownAs, errnoError());
    for (const Input &in : inputs) {
        // Checked at the real file position, which covers members after a packed one whose output
        // length was unknown in advance.
        checkMemberStart(out.position(), in.role);
        record.memberCrc[in.role] =
            in.packed ? writePackedMember(in, out, shownAs, best) : writeStoredMember(in, out, shownAs);
    }
    uint64_t end = out.position();
    // The payload is everything after the stub image, so its length is the final position minus
    // the image size.
    if (end - image.size() > MAX_MEMBER_BYTES)
        throw usageError("the package is too large: its payload exceeds 4 GiB - 1");
    record.payloadLength = uint32_t(end - image.size());
    return record;
}

/* Writes the finished block, the digest record last since a version 2
 * record covers every other field. */
void writeBlock(const std::string &path, const std::string &shownAs, uint64_t blockOffset,
                const PackageConfig &config, const DigestRecord &record)
{
    unsigned char block[CONFIG_BYTES];
    encodePlainBlock(config, block);
    // The digest record is laid over the encoded block last, so it covers the other fields' final
    // bytes, before the whole block is scrambled.
    writeDigestRecord(&record, block);
    scrambleBlock(block);
    // Opening for both reading and writing keeps the file's contents; only CONFIG_BYTES at
    // blockOffset are overwritten.
    std::fstream file(fs::u8path(path), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(std::streamoff(blockOffset));
    file.write(reinterpret_cast<const char *>(block), CONFIG_BYTES);
    if (!file.flush())
        throw systemError("cannot write " + shownAs, errnoError());
}

} // namespace

/* The win32 installer: beside the tool, else where `cmake --install` puts it
 * (share/quorbell beside the tool's bin/), else in the build output this
 * tool was configured with. When none exists, the first place, so the error
 * names where it was looked for first. */
std::string defaultStubPath()
{
    fs::path toolDirectory = fs::u8path(executableDirectory());
    std::vector<fs::path> places = {toolDirectory / DEFAULT_STUB_NAME,
                                    toolDirectory.parent_path() / "share" / "quorbell" / DEFAULT_STUB_NAME};
#ifdef QB_BUILD_STUB_PATH
    places.push_back(fs::u8path(QB_BUILD_STUB_PATH));
#endif
    std::error_code error;
    // is_regular_file reports failures through error instead of throwing, so an unreadable place
    // is simply skipped.
    for (const fs::path &place : places)
        if (fs::is_regular_file(place, error))
            return place.u8string();
    // For example, with no stub found, the error names DEFAULT_STUB_NAME in the tool's own
    // directory.
    return places.front().u8string();
}

/* The output replaces its file only after the build, but an input it
 * replaced would be lost: the same file (device and inode) is refused. */
void refuseOutputOverInput(const std::string &output, const std::vector<std::string> &inputs)
{
    std::error_code error;
    fs::path target = fs::u8path(output);
    // An output that does not exist yet cannot be any input.
    if (!fs::exists(target, error))
        return;
    for (const std::string &input : inputs)
        if (fs::equivalent(target, fs::u8path(input), error))
            throw usageError("the output " + output + " is the input " + input + ": choose another output");
}

BuildSummary buildPackage(const BuildOptions &o)
{
    // An impossible output path is refused before any input is read.
    checkOutputPath(o.output);
    std::vector<Input> inputs = collectInputs(o);
    std::string stubPath = o.stub.empty() ? defaultStubPath() : o.stub;
    // The stub is an input too, so writing the output over the stub is refused as well.
    std::vector<std::string> inputPaths = {stubPath};
    for (const Input &in : inputs)
        inputPaths.push_back(in.path);
    refuseOutputOverInput(o.output, inputPaths);
    Stub stub = readStub(stubPath);
    if (o.branding.any())
        brandStub(stub, o);
    PackageConfig config = stub.config;
    // The payload starts right after the stub's bytes, after any certificate removal and branding.
    uint64_t payloadOffset = stub.bytes.size();
    fillConfig(config, o, inputs, payloadOffset);
    /* Stored members have known lengths: refuse before writing what cannot
     * fit. Past the first packed stream, positions are checked as written. */
    uint64_t knownStart = payloadOffset;
    // For example, for a stored build on a 50000-byte stub with a 1000-byte lead, the lead is
    // checked at 50000 and the saver at 51000. The loop stops at the first packed member, whose
    // output length is not known until it is written.
    for (const Input &in : inputs) {
        checkMemberStart(knownStart, in.role);
        if (in.packed)
            break;
        knownStart += in.size;
    }

    BuildSummary summary{};
    for (const Input &in : inputs)
        if (in.role == ROLE_SAVER)
            summary.warnings = saverWarnings(in.path, in.size, fieldText(config.saverName));
    // Under --strict, all warnings are joined with "; " into one usage error, raised before
    // anything is written.
    if (o.strict && !summary.warnings.empty()) {
        std::string all = summary.warnings.front();
        for (size_t i = 1; i < summary.warnings.size(); ++i)
            all += "; " + summary.warnings[i];
        throw usageError(all + " (--strict)");
    }
    if (stub.droppedSignatureBytes)
        summary.notes.push_back("the stub's Authenticode signature (" + std::to_string(stub.droppedSignatureBytes) +
                                " bytes) was dropped: sign the package after building it");
    // A stored package and --quiet both mean no progress window. A stored package is noted first,
    // so only one note appears.
    if (o.progress && o.stored)
        summary.notes.push_back("--progress has no effect in a stored package (the installer shows no progress window)");
    else if (o.progress && o.quiet)
        summary.notes.push_back("--progress has no effect with --quiet (the installer shows no progress window)");

    if (o.best && o.stored)
        summary.notes.push_back("--best has no effect in a stored package (nothing is packed)");

    TemporaryOutput temporary(o.output);
    DigestRecord record = writePackage(temporary.path(), o.output, stub, inputs, o.best);
    bool complete = false;
    // The CRC is read back from the written file, so it covers the bytes as stored on disk rather
    // than the bytes the writer meant to produce.
    record.payloadCrc = crcOfFileRange(temporary.path(), payloadOffset, record.payloadLength, 0, &complete);
    if (!complete)
        throw systemError("cannot read back " + temporary.path(), errnoError());
    // The version is set only now, so a record never carries it with its CRC still unset.
    record.version = DIGEST_RECORD_VERSION;
    writeBlock(temporary.path(), o.output, stub.blockOffset, config, record);
    /* A rewritten image gets a checksum that holds for the whole file. */
    std::error_code checksumError;
    // Only a branded stub is checksummed again; an unbranded one keeps its PE checksum as it was.
    if (o.branding.any() && !updatePeChecksumOfFile(temporary.path(), &checksumError)) {
        if (checksumError)
            throw systemError("cannot write " + o.output, checksumError);
        throw checkError("cannot write the checksum of " + temporary.path());
    }

    /* Read it back as the installer will before it may replace anything. */
    PackageReport check = inspectPackage(temporary.path());
    // The first problem found refuses the build, and the temporary file is then removed as the
    // function unwinds.
    if (!check.problems.empty())
        throw checkError("the written package fails its check: " + check.problems.front());

    temporary.commit(o.output);
    summary.payloadOffset = payloadOffset;
    summary.payloadLength = record.payloadLength;
    // The block sits inside the stub, so the package is exactly stub plus payload.
    summary.packageSize = payloadOffset + record.payloadLength;
    summary.memberCount = unsigned(inputs.size());
    return summary;
}
