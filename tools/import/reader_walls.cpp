/*
 * Confines the process that calls it: it is killed when its parent ends, has limits on processor
 * time and file size, gets an empty standard input and, where the kernel has Landlock, has its
 * writes fenced into the scratch folder. RaiseWalls returns false if the parent has gone or the
 * folder cannot be entered; a missing fence does not make it fail, and WriteFenceAvailable tells
 * whether the kernel offers one.
 */
#include "tools/import/reader_walls.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace {

// Newer than the kernel headers of Debian 12.
constexpr __u64 kTruncate = 1ULL << 14;

int landlockVersion() { return int(syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION)); }

// Reading stays open everywhere; what changes files is allowed only below the folder.
void fenceWrites(const std::filesystem::path& scratch) {
    const int version = landlockVersion();
    if (version < 1) return;
    __u64 writes = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                   LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                   LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                   LANDLOCK_ACCESS_FS_MAKE_SYM;
    // A kernel refuses a ruleset that names a right it does not know, so these two are added by
    // version.
    if (version >= 2) writes |= LANDLOCK_ACCESS_FS_REFER;
    if (version >= 3) writes |= kTruncate;
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs = writes;
    const int rules = int(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
    if (rules < 0) return;
    landlock_path_beneath_attr beneath{};
    // Handled rights are denied everywhere except where a rule gives them back, as this one does
    // for the scratch folder.
    beneath.allowed_access = writes;
    beneath.parent_fd = open(scratch.c_str(), O_PATH | O_CLOEXEC);
    if (beneath.parent_fd >= 0 && syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0 &&
        prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
        syscall(SYS_landlock_restrict_self, rules, 0);
    if (beneath.parent_fd >= 0) close(beneath.parent_fd);
    close(rules);
}

// With an inherited hard limit of 10, a request for 20 and 21 sets both to 10; asking for more
// than the inherited limit would fail without privileges.
void limit(int resource, rlim_t soft, rlim_t hard) {
    rlimit now{};
    if (getrlimit(resource, &now) != 0) return;
    // Never above what the importer itself was given.
    if (now.rlim_max != RLIM_INFINITY) hard = std::min(hard, now.rlim_max), soft = std::min(soft, hard);
    rlimit wanted{soft, hard};
    setrlimit(resource, &wanted);
}

}  // namespace

bool RaiseWalls(const std::filesystem::path& scratch, const ReaderLimits& limits) {
    const pid_t importer = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != importer) return false;  // it ended before the line above
    // Faults end the process with their signal, which the importer names, and leave no core.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXCPU, SIGXFSZ, SIGPIPE})
        std::signal(signal, SIG_DFL);
    limit(RLIMIT_CORE, 0, 0);
    // SIGXCPU comes at the soft limit, and SIGKILL at the hard one a second later.
    limit(RLIMIT_CPU, rlim_t(limits.seconds), rlim_t(limits.seconds) + 1);
    limit(RLIMIT_FSIZE, rlim_t(limits.fileMb) << 20, rlim_t(limits.fileMb) << 20);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO), close(nothing);
    // fenceWrites opens the scratch path after this change of folder, so the path has to be
    // absolute.
    if (chdir(scratch.c_str()) != 0) return false;
    setenv("TMPDIR", scratch.c_str(), 1);
    fenceWrites(scratch);
    return true;
}

bool WriteFenceAvailable() { return landlockVersion() >= 1; }
