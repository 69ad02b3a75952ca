#include "exit_codes.h"
#include "package_build.h"
#include "suggest.h"
#include "tool_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

int exitCode = 0;

namespace {

std::string versionText()
{
    std::string stub = defaultStubPath();
    std::error_code error;
    bool present = std::filesystem::is_regular_file(std::filesystem::u8path(stub), error);
    return std::string("quorbell ") + QB_VERSION + "\nstub: " + stub + (present ? "" : " (missing: name one with --stub)");
}

std::vector<std::string> subcommandNames(CLI::App &app)
{
    std::vector<std::string> names;
    for (const CLI::App *sub : app.get_subcommands({}))
        names.push_back(sub->get_name());
    return names;
}

/* Every long and short spelling of the subcommand's options. */
std::vector<std::string> optionNames(const CLI::App &command)
{
    std::vector<std::string> names;
    for (const CLI::Option *option : command.get_options()) {
        for (const std::string &name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string &name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

/* The subcommand called `name`, if there is one. */
CLI::App *subcommandNamed(CLI::App &app, const std::string &name)
{
    for (CLI::App *sub : app.get_subcommands({}))
        if (sub->get_name() == name)
            return sub;
    return nullptr;
}

/* The subcommand named on the command line, if any. */
CLI::App *namedSubcommand(CLI::App &app, int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (CLI::App *sub = subcommandNamed(app, argv[i]))
            return sub;
    return nullptr;
}

bool looksLikeNumber(const std::string &arg)
{
    return arg.size() > 1 && arg.find_first_not_of("0123456789", 1) == std::string::npos;
}

/* "unknown option '--stirct'; did you mean '--strict'?" for the first
 * argument that looks like an option and names none of the command's (or
 * of the app's); empty when every option is known. Said before anything
 * else CLI11 found, since a typo is the likelier cause. */
std::string unknownOption(CLI::App &app, int argc, char **argv)
{
    CLI::App *command = namedSubcommand(app, argc, argv);
    std::vector<std::string> known = optionNames(app);
    if (command)
        for (const std::string &name : optionNames(*command))
            known.push_back(name);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--")
            break;
        if (arg.size() < 2 || arg[0] != '-' || looksLikeNumber(arg))
            continue;
        arg = arg.substr(0, arg.find('='));
        if (std::find(known.begin(), known.end(), arg) != known.end())
            continue;
        return "unknown option '" + arg + "'" + didYouMean(arg, known);
    }
    return std::string();
}

/* `help` and `version` are plain subcommands; `help COMMAND` shows that
 * command's options. */
void registerHelpAndVersion(CLI::App &app)
{
    auto topic = std::make_shared<std::string>();
    CLI::App *help = app.add_subcommand("help", "Show this help, or a command's (quorbell help build)");
    help->add_option("command", *topic, "Command to explain");
    help->callback([&app, topic] {
        CLI::App *command = topic->empty() ? nullptr : subcommandNamed(app, *topic);
        if (!topic->empty() && !command) {
            std::fprintf(stderr, "quorbell: help: unknown command '%s'%s\n", topic->c_str(),
                         didYouMean(*topic, subcommandNames(app)).c_str());
            exitCode = EXIT_USAGE;
            return;
        }
        /* app.help() would describe the selected subcommand, help itself. */
        std::string text = command ? command->help("quorbell")
                                   : app.get_formatter()->make_help(&app, "quorbell", CLI::AppFormatMode::Normal);
        std::fputs(text.c_str(), stdout);
    });
    CLI::App *version = app.add_subcommand("version", "Show the version and the installer stub build uses");
    version->callback([] { std::printf("%s\n", versionText().c_str()); });
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"quorbell: build and inspect Quorbell screensaver packages"};
    app.require_subcommand(1);
    app.set_version_flag("--version", versionText);
    app.footer(EXIT_CODES_HELP);
    registerCodecCommands(app);
    registerPackageCommands(app);
    registerHelpAndVersion(app);

    /* A first word that is no option and no command is a mistyped command. */
    if (argc > 1 && argv[1][0] != '-' && !subcommandNamed(app, argv[1])) {
        std::fprintf(stderr, "quorbell: unknown command '%s'%s (quorbell help lists them)\n", argv[1],
                     didYouMean(argv[1], subcommandNames(app)).c_str());
        return EXIT_USAGE;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::string unknown = unknownOption(app, argc, argv);
        std::fprintf(stderr, "quorbell: %s\n", unknown.empty() ? e.what() : unknown.c_str());
        return EXIT_USAGE;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorbell: %s\n", e.what());
        return EXIT_SYSTEM;
    }
    return exitCode;
}
