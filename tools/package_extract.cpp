#include "package_extract.h"

#include "byte_io.h"
#include "package_reader.h"
#include "system_paths.h"
#include "temp_cleanup.h"
#include "win1252.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

/* Decoded members wait here, inside the target directory so that moving
 * them into place never crosses file systems; so do the files they
 * replace until every member is in place. Removed on interruption too. */
class StagingDirectory {
public:
    explicit StagingDirectory(const fs::path &parent) : path_(parent / (".quorbell-extract-" + randomSuffix()))
    {
        registered_.emplace(path_.u8string());
        std::error_code error;
        if (!fs::create_directory(path_, error))
            throw systemError("cannot create " + path_.u8string(), error);
    }
    ~StagingDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string path() const { return path_.u8string(); }
    std::string file(const std::string &name) const { return (path_ / name).u8string(); }

private:
    fs::path path_;
    std::optional<RegisteredTemporary> registered_;
};

void appendFile(const std::string &from, const std::string &to)
{
    std::ifstream in(fs::u8path(from), std::ios::binary);
    std::ofstream out(fs::u8path(to), std::ios::binary | std::ios::app);
    out << in.rdbuf();
    if (!out.flush())
        throw systemError("cannot write " + to, errnoError());
}

/* One member's move into the target: where it goes and, when a file was
 * there, where that file waits meanwhile. */
struct Placement {
    std::string staged;
    std::string destination;
    std::string saved; /* empty: nothing was there */
    bool placed = false;
};

/* Undoes the placements made so far, newest first: each new file goes and
 * the file it replaced comes back. Best effort; the failure that called it
 * is what gets reported. */
void rollBack(std::vector<Placement> &placements)
{
    for (auto p = placements.rbegin(); p != placements.rend(); ++p) {
        std::error_code ignored;
        if (p->placed)
            fs::remove(fs::u8path(p->destination), ignored);
        if (!p->saved.empty())
            replaceFile(p->saved, p->destination);
    }
}

/* Moves every staged member into place, or none: a member that cannot be
 * placed (a folder in its way, a refusing system) undoes the ones before. */
void placeAll(std::vector<Placement> &placements, const StagingDirectory &staging)
{
    for (size_t i = 0; i < placements.size(); ++i) {
        Placement &p = placements[i];
        std::error_code error;
        fs::file_status existing = fs::symlink_status(fs::u8path(p.destination), error);
        if (fs::is_regular_file(existing) || fs::is_symlink(existing)) {
            std::string saved = staging.file("replaced-" + std::to_string(i));
            if (!replaceFile(p.destination, saved, &error)) {
                rollBack(placements);
                throw systemError("cannot replace " + p.destination, error);
            }
            p.saved = saved;
        }
        if (!replaceFile(p.staged, p.destination, &error)) {
            rollBack(placements);
            throw systemError("cannot write " + p.destination, error);
        }
        p.placed = true;
    }
}

/* The target directory and any parents extract had to create, taken away
 * again (when still empty) unless the extract succeeds. */
class CreatedDirectories {
public:
    explicit CreatedDirectories(const fs::path &target)
    {
        for (fs::path at = target; !at.empty() && !fs::exists(at); at = at.parent_path())
            created_.push_back(at);
        std::error_code error;
        fs::create_directories(target, error);
        if (!fs::is_directory(target)) {
            removeCreated();
            throw systemError("cannot create directory " + target.u8string(),
                              error ? error : std::make_error_code(std::errc::not_a_directory));
        }
    }
    ~CreatedDirectories() { removeCreated(); }
    void keep() { created_.clear(); }

private:
    void removeCreated()
    {
        std::error_code ignored;
        for (const fs::path &directory : created_)
            fs::remove(directory, ignored);
        created_.clear();
    }
    std::vector<fs::path> created_; /* deepest first */
};

} // namespace

ExtractOutcome extractPackage(const std::string &package, const std::string &directory)
{
    fs::path target = fs::u8path(directory.empty() ? "." : directory);
    CreatedDirectories created(target);

    /* Inspection judges every member name as build does, so a name that
     * could leave the directory is one of the problems. */
    StagingDirectory staging(target);
    PackageReport r = inspectPackage(package, staging.path());
    ExtractOutcome outcome;
    outcome.problems = r.problems;
    if (!r.problems.empty())
        return outcome;

    /* Appended streams land on the end of the saver's file, in order. */
    std::string saverPlain;
    for (const MemberReport &m : r.members) {
        if (m.role == ROLE_SAVER)
            saverPlain = m.plainFile;
        else if (m.role == ROLE_APPEND1 || m.role == ROLE_APPEND2)
            appendFile(m.plainFile, saverPlain);
    }
    std::vector<Placement> placements;
    for (const MemberReport &m : r.members) {
        if (m.role == ROLE_APPEND1 || m.role == ROLE_APPEND2)
            continue;
        Placement p;
        p.staged = m.plainFile;
        p.destination = (target / fs::u8path(win1252ToUtf8(m.name))).u8string();
        placements.push_back(p);
    }
    placeAll(placements, staging);
    created.keep();
    for (const Placement &p : placements)
        outcome.files.push_back({p.destination, fs::file_size(fs::u8path(p.destination))});
    return outcome;
}
