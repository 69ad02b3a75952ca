/* The facts of a Quorbell package, in one place: the configuration block's
 * layout and field table, its flags, keys and signature, the members in
 * package order, and where the digest record sits. The installer, the tool,
 * the tests and the scripts' generated constants all take them from here.
 *
 * Only constants, the block's struct and constexpr tables: nothing here
 * costs the installer a byte unless it uses it. */
#ifndef QUORBELL_PACKAGE_FORMAT_H
#define QUORBELL_PACKAGE_FORMAT_H

#include <cstddef>
#include <cstdint>

/* The block is stored XOR CONFIG_KEY in the installer's initialized data. */
constexpr unsigned char CONFIG_KEY = 0xB3;
constexpr size_t CONFIG_BYTES = 640;
constexpr size_t CONFIG_TEXT_BYTES = 64;

constexpr uint32_t PKG_PACKED = 1u << 0;
constexpr uint32_t PKG_QUIET = 1u << 1;

/* Stored (not packed) members are their plain bytes XOR their key. */
constexpr unsigned char LEAD_KEY = 0x9D;
constexpr unsigned char SAVER_KEY = 0xC6;
constexpr unsigned char TAIL_KEY = 0x7E;

/* Producers find the block by this signature, which sits in a range the
 * installer never interprets. Only its scrambled form is in the image. */
constexpr char CONFIG_SIGNATURE[] = "Quorbell package v1";
constexpr size_t CONFIG_SIGNATURE_BYTES = 20;

/* Little-endian image of the block; every offset is fixed by the package
 * format, so the layout is checked below field by field. */
struct PackageConfig {
    uint8_t uninterpreted0[4];
    int32_t payloadOffset;
    uint32_t saverSize;
    uint32_t tailSize;
    uint8_t reserved16[8];
    uint32_t leadSize;
    uint32_t flags;
    uint32_t appendSize1;
    uint32_t appendSize2;
    uint8_t signature[24];
    char saverName[CONFIG_TEXT_BYTES];
    char tailName[CONFIG_TEXT_BYTES];
    char leadName[CONFIG_TEXT_BYTES];
    char confirmText[CONFIG_TEXT_BYTES];
    char successText[CONFIG_TEXT_BYTES];
    char failureText[CONFIG_TEXT_BYTES];
    uint8_t reserved448[CONFIG_TEXT_BYTES];
    char progressText[CONFIG_TEXT_BYTES];
    uint8_t producerRecord[CONFIG_TEXT_BYTES];
};

constexpr size_t CONFIG_SIGNATURE_OFFSET = offsetof(PackageConfig, signature);
/* The producer range the installer's own fields never cover. */
constexpr size_t DIGEST_RECORD_OFFSET = offsetof(PackageConfig, producerRecord);
constexpr size_t DIGEST_RECORD_BYTES = CONFIG_TEXT_BYTES;

static_assert(sizeof(PackageConfig) == CONFIG_BYTES, "the block is 640 bytes");
static_assert(offsetof(PackageConfig, payloadOffset) == 4, "layout");
static_assert(offsetof(PackageConfig, leadSize) == 24, "layout");
static_assert(offsetof(PackageConfig, appendSize2) == 36, "layout");
static_assert(CONFIG_SIGNATURE_OFFSET == 40, "layout");
static_assert(offsetof(PackageConfig, saverName) == 64, "layout");
static_assert(offsetof(PackageConfig, confirmText) == 256, "layout");
static_assert(offsetof(PackageConfig, reserved448) == 448, "layout");
static_assert(offsetof(PackageConfig, progressText) == 512, "layout");
static_assert(DIGEST_RECORD_OFFSET == 576, "layout");

/* What a field of the block holds. Integers are 4 bytes, little-endian. */
enum FieldKind {
    FIELD_BYTES,     /* not interpreted by the installer */
    FIELD_OFFSET,    /* signed 32-bit file offset */
    FIELD_SIZE,      /* a member's plain length */
    FIELD_FLAGS,     /* PKG_ bits */
    FIELD_SIGNATURE, /* CONFIG_SIGNATURE and zero bytes */
    FIELD_NAME,      /* a member's file name, NUL-terminated, Windows-1252 */
    FIELD_TEXT,      /* a message text, NUL-terminated, Windows-1252 */
    FIELD_RECORD     /* the digest record */
};

struct ConfigField {
    const char *name;
    uint16_t offset;
    uint16_t size;
    FieldKind kind;
};

/* Every byte of the block, field by field in offset order. */
inline constexpr ConfigField CONFIG_FIELDS[] = {
    {"uninterpreted0", 0, 4, FIELD_BYTES},
    {"payloadOffset", 4, 4, FIELD_OFFSET},
    {"saverSize", 8, 4, FIELD_SIZE},
    {"tailSize", 12, 4, FIELD_SIZE},
    {"reserved16", 16, 8, FIELD_BYTES},
    {"leadSize", 24, 4, FIELD_SIZE},
    {"flags", 28, 4, FIELD_FLAGS},
    {"appendSize1", 32, 4, FIELD_SIZE},
    {"appendSize2", 36, 4, FIELD_SIZE},
    {"signature", 40, 24, FIELD_SIGNATURE},
    {"saverName", 64, 64, FIELD_NAME},
    {"tailName", 128, 64, FIELD_NAME},
    {"leadName", 192, 64, FIELD_NAME},
    {"confirmText", 256, 64, FIELD_TEXT},
    {"successText", 320, 64, FIELD_TEXT},
    {"failureText", 384, 64, FIELD_TEXT},
    {"reserved448", 448, 64, FIELD_BYTES},
    {"progressText", 512, 64, FIELD_TEXT},
    {"producerRecord", 576, 64, FIELD_RECORD},
};
constexpr size_t CONFIG_FIELD_COUNT = sizeof CONFIG_FIELDS / sizeof CONFIG_FIELDS[0];

/* The table tiles the block exactly: each field starts where the one
 * before ends and the last ends at CONFIG_BYTES. */
constexpr bool configFieldsTile()
{
    size_t at = 0;
    for (const ConfigField &field : CONFIG_FIELDS) {
        if (field.offset != at)
            return false;
        at += field.size;
    }
    return at == CONFIG_BYTES;
}
static_assert(configFieldsTile(), "the field table covers the block exactly once");

/* The members in package order. Size 0 means absent for the optional ones,
 * so those cannot be empty. */
enum MemberRole { ROLE_LEAD, ROLE_SAVER, ROLE_APPEND1, ROLE_APPEND2, ROLE_TAIL, ROLE_COUNT };

struct MemberLayout {
    MemberRole role;
    const char *roleName;
    uint16_t sizeOffset;     /* its FIELD_SIZE in the block */
    uint16_t nameOffset;     /* its FIELD_NAME; appended streams go into the saver's file */
    unsigned char storedKey; /* XOR key when stored; 0 for the always-packed ones */
    bool packedWhenStored;   /* packed even in a package without PKG_PACKED */
    bool optional;           /* size 0: absent */
};

inline constexpr MemberLayout MEMBER_LAYOUT[ROLE_COUNT] = {
    {ROLE_LEAD, "lead", offsetof(PackageConfig, leadSize), offsetof(PackageConfig, leadName), LEAD_KEY, false, true},
    {ROLE_SAVER, "saver", offsetof(PackageConfig, saverSize), offsetof(PackageConfig, saverName), SAVER_KEY, false,
     false},
    {ROLE_APPEND1, "append1", offsetof(PackageConfig, appendSize1), offsetof(PackageConfig, saverName), 0, true, true},
    {ROLE_APPEND2, "append2", offsetof(PackageConfig, appendSize2), offsetof(PackageConfig, saverName), 0, true, true},
    {ROLE_TAIL, "tail", offsetof(PackageConfig, tailSize), offsetof(PackageConfig, tailName), TAIL_KEY, false, false},
};

constexpr bool memberLayoutInRoleOrder()
{
    for (size_t i = 0; i < ROLE_COUNT; ++i)
        if (MEMBER_LAYOUT[i].role != MemberRole(i))
            return false;
    return true;
}
static_assert(memberLayoutInRoleOrder(), "MEMBER_LAYOUT is indexed by role");

#endif
