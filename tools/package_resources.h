/* The package's own resources: the author's icon and version information
 * put into a copy of the installer, and what a package carries read back
 * for info and verify. */
#ifndef QUORBELL_PACKAGE_RESOURCES_H
#define QUORBELL_PACKAGE_RESOURCES_H

#include "ico_file.h"
#include "version_info.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

/* The icon group Explorer shows and the progress window draws. */
constexpr uint16_t PACKAGE_ICON_GROUP = 1020;
constexpr uint16_t PACKAGE_VERSION_ID = 1;

struct Branding {
    std::optional<std::string> icon;      /* path of an .ico */
    std::vector<std::string> versionInfo; /* KEY=VALUE pairs */
    bool any() const { return icon || !versionInfo.empty(); }
};

/* The installer image with icon group 1020 replaced by the .ico's images
 * and/or a VERSIONINFO added; OriginalFilename defaults to `outputName`.
 * Throws ToolError (exit 2) for a malformed .ico or version pair, or an
 * installer whose resources cannot be rewritten. */
std::string brandInstaller(const std::string &installer, const Branding &branding, const std::string &outputName);

struct IconImageReport {
    IconImageFacts facts;
    uint32_t bytes;
};

struct ResourceReport {
    bool iconPresent = false;
    std::vector<IconImageReport> icon;   /* group 1020's images */
    std::optional<VersionInfo> version;
};

/* Reads the resources of the executable image `image`; every fault (a
 * malformed tree, icon group or version resource) goes to `problems`. */
ResourceReport inspectResources(const std::string &image, std::vector<std::string> &problems);

nlohmann::json resourcesJson(const ResourceReport &report);
std::string resourcesText(const ResourceReport &report);

#endif
