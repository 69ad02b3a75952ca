/* build, info, verify and extract: the command line over the package code.
 * Each handler runs under runReporting. */
#include "tool_commands.h"

#include "byte_io.h"
#include "package_build.h"
#include "package_extract.h"
#include "package_info.h"
#include "package_reader.h"
#include "temp_cleanup.h"

#include <cstdio>
#include <memory>

namespace {

void registerBuild(CLI::App &app)
{
    // Held by shared_ptr so that the options outlive this function and the parser can write into
    // them until the callback runs.
    auto options = std::make_shared<BuildOptions>();
    CLI::App *build = app.add_subcommand("build", "Write a package: the installer stub with its members");
    build->add_option("-o,--output", options->output, "Package to write (OUT.exe)")->required();
    build->add_option("--saver", options->saver, "The screensaver (.scr), registered as the system's screensaver")->required();
    build->add_option("--saver-name", options->saverName, "Its file name in the Windows directory (default: its base name)");
    build->add_option("--tail", options->tail, "Member written last (a readme, a help file)")->required();
    build->add_option("--tail-name", options->tailName, "Its file name (default: its base name)");
    build->add_option("--lead", options->lead, "Optional member written first (a DLL the saver needs)");
    build->add_option("--lead-name", options->leadName, "Its file name (default: its base name)");
    // Each occurrence takes one value and all occurrences are kept; the count limit is checked in
    // collectInputs.
    build->add_option("--append", options->appends, "File added to the end of the saver's file (at most twice)")
        ->expected(1)
        ->take_all();
    build->add_flag("--stored", options->stored, "Store lead, saver and tail scrambled instead of packing them");
    build->add_flag("--best", options->best, "Pack smaller, taking several times longer (same installer)");
    build->add_flag("--quiet", options->quiet, "No progress window and no result message");
    build->add_option("--confirm", options->confirm, "Yes/no question asked first");
    build->add_option("--success", options->success, "Message after a successful install");
    build->add_option("--failure", options->failure, "Message after a failed install (default: \"The screensaver could not be installed.\")");
    build->add_option("--progress", options->progress, "Text of the progress window (packed packages only)");
    build->add_option("--icon", options->branding.icon, "The package's icon (.ico, every image kept) instead of the bell");
    build->add_option("--version-info", options->branding.versionInfo,
                      "KEY=VALUE for Explorer's Details, repeatable; KEY: FileVersion, ProductVersion (1.2.3.4), "
                      "ProductName, CompanyName, FileDescription, LegalCopyright, OriginalFilename (default: OUT's name)")
        ->expected(1)
        ->take_all();
    build->add_option("--stub", options->stub, "Installer to build on (default: quorbell-setup.exe beside quorbell)");
    build->add_flag("--strict", options->strict, "Refuse the build (exit 2) where it would warn about the saver");
    build->callback([options] {
        runReporting([&] {
            // Installed before the build, so a temporary output registered during the build can be
            // removed on interrupt.
            installInterruptCleanup();
            BuildSummary s = buildPackage(*options);
            // Warnings and notes go to stderr, and the one-line summary goes to stdout.
            for (const std::string &warning : s.warnings)
                std::fprintf(stderr, "quorbell: warning: %s\n", warning.c_str());
            for (const std::string &note : s.notes)
                std::fprintf(stderr, "quorbell: note: %s\n", note.c_str());
            // Casting to unsigned long long matches %llu wherever uint64_t has another type.
            std::printf("%s: %s package, %u members, %llu bytes (payload %llu bytes at %llu)\n",
                        options->output.c_str(), options->stored ? "stored" : "packed", s.memberCount,
                        static_cast<unsigned long long>(s.packageSize), static_cast<unsigned long long>(s.payloadLength),
                        static_cast<unsigned long long>(s.payloadOffset));
        });
    });
}

void registerInfo(CLI::App &app)
{
    auto package = std::make_shared<std::string>();
    // Both values are shared so the callback can read what the parser stored after this function
    // has returned.
    auto asJson = std::make_shared<bool>(false);
    CLI::App *info = app.add_subcommand("info", "Show a package's configuration and members");
    info->add_option("package", *package, "Package to read")->required();
    info->add_flag("--json", *asJson, "Print JSON");
    info->callback([package, asJson] {
        runReporting([&] {
            PackageReport report = inspectPackage(*package);
            // The replace handler makes dump substitute invalid UTF-8 in report strings instead of
            // throwing.
            if (*asJson)
                std::printf("%s\n", reportJson(report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
            else
                std::fputs(reportText(report).c_str(), stdout);
            // The full report is printed even for a damaged package, and only the exit code and
            // one stderr line mark the damage.
            if (!report.problems.empty()) {
                std::fprintf(stderr, "quorbell: %s: damaged: %zu problem%s (listed in the report)\n",
                             package->c_str(), report.problems.size(), report.problems.size() == 1 ? "" : "s");
                exitCode = EXIT_DAMAGED;
            }
        });
    });
}

void registerVerify(CLI::App &app)
{
    auto package = std::make_shared<std::string>();
    CLI::App *verify = app.add_subcommand("verify", "Decode and check every member of a package");
    verify->add_option("package", *package, "Package to check")->required();
    verify->callback([package] {
        runReporting([&] {
            PackageReport report = inspectPackage(*package);
            // A clean package prints only the summary, on stdout, and keeps the exit code as set.
            if (report.problems.empty()) {
                std::printf("%s\n", verifySummary(report).c_str());
                return;
            }
            // Each problem gets its own stderr line, prefixed with the package path.
            for (const std::string &problem : report.problems)
                std::fprintf(stderr, "quorbell: %s: %s\n", package->c_str(), problem.c_str());
            exitCode = EXIT_DAMAGED;
        });
    });
}

void registerExtract(CLI::App &app)
{
    auto package = std::make_shared<std::string>();
    // Defaults to "." so that, without -C, members land in the current directory.
    auto directory = std::make_shared<std::string>(".");
    CLI::App *extract = app.add_subcommand("extract", "Write a package's members as the installer would");
    extract->add_option("package", *package, "Package to extract")->required();
    extract->add_option("-C,--directory", *directory, "Directory to write into (default: the current one)");
    extract->callback([package, directory] {
        runReporting([&] {
            // Installed first, so files that the extraction registers as temporary can be removed
            // on interrupt.
            installInterruptCleanup();
            ExtractOutcome outcome = extractPackage(*package, *directory);
            for (const std::string &problem : outcome.problems)
                std::fprintf(stderr, "quorbell: refusing to extract: %s: %s\n", package->c_str(), problem.c_str());
            // Problems set EXIT_DAMAGED, but whatever files the outcome lists are still printed
            // afterwards.
            if (!outcome.problems.empty())
                exitCode = EXIT_DAMAGED;
            for (const ExtractedFile &file : outcome.files)
                std::printf("%s (%llu bytes)\n", file.path.c_str(), static_cast<unsigned long long>(file.size));
        });
    });
}

} // namespace

void registerPackageCommands(CLI::App &app)
{
    // Subcommands are added in this order, which is also the order the parser lists them.
    registerBuild(app);
    registerInfo(app);
    registerVerify(app);
    registerExtract(app);
}
