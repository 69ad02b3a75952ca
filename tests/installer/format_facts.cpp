/* Writes the package facts that the installer image check needs, as JSON,
 * so that the script reads them from package_format.h instead of keeping
 * its own copies. usage: format_facts OUTPUT.json */
#include "package_format.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: format_facts OUTPUT.json\n");
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "{\n  \"config_key\": %u,\n  \"config_bytes\": %zu,\n", unsigned(CONFIG_KEY),
                 CONFIG_BYTES);
    /* Hex, so that any byte of the signature survives. */
    std::fprintf(out, "  \"signature_hex\": \"");
    for (size_t i = 0; i < CONFIG_SIGNATURE_BYTES; ++i)
        std::fprintf(out, "%02x", unsigned(static_cast<unsigned char>(CONFIG_SIGNATURE[i])));
    std::fprintf(out, "\",\n  \"signature_offset\": %zu,\n  \"fields\": {\n", CONFIG_SIGNATURE_OFFSET);
    for (size_t i = 0; i < CONFIG_FIELD_COUNT; ++i)
        std::fprintf(out, "    \"%s\": {\"offset\": %u, \"size\": %u}%s\n", CONFIG_FIELDS[i].name,
                     unsigned(CONFIG_FIELDS[i].offset), unsigned(CONFIG_FIELDS[i].size),
                     i + 1 < CONFIG_FIELD_COUNT ? "," : "");
    std::fprintf(out, "  }\n}\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
