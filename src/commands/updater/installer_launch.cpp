/*
 * Checks a stored installer against its signature and runs it as a detached process. The key and
 * the signature file are parsed first, then the installer is opened, read through the verifier and
 * compared with the expected version. The same open descriptor is then passed to a forked child
 * that executes it. Failures are split into two kinds: those of the verification and those of the
 * operating system.
 */
#include "commands/updater/installer_launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "base/text/os_error.h"
#include "platform/processes/unique_fd.h"
#include "commands/updater/installer_file.h"
#include "commands/updater/staged_update_state.h"

extern char** environ;

namespace commands::updater {
namespace {

constexpr std::size_t kMaxSignatureFileBytes = 64 * 1024;

base::Result<void, InstallerStartError> verification(std::string text) {
  return base::Err(InstallerStartError{InstallerStartError::Kind::Verification, std::move(text)});
}
base::Result<void, InstallerStartError> os_failure(int code) {
  return base::Err(InstallerStartError{InstallerStartError::Kind::Os, base::os_error_text(code)});
}

// Reads the signature file into a bounded buffer, repeating after short or interrupted reads until
// the end of the file.
base::Result<std::string, std::string> read_signature_file(const std::filesystem::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return base::Err("the installer's signature cannot be read: " + base::os_error_text(errno));
  // One byte more than the limit, so that an oversized file can be told from one of exactly 65536
  // bytes: reading 65537 bytes means too large.
  std::string text(kMaxSignatureFileBytes + 1, '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Err("the installer's signature cannot be read: " + base::os_error_text(errno));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > kMaxSignatureFileBytes) return base::Err(std::string("the installer's signature file is too large"));
  text.resize(have);
  return text;
}

// Runs the descriptor in a child of its own session; the exec failure, if any, comes
// back through a pipe that closes on a successful exec.
base::Result<void, InstallerStartError> exec_descriptor(int fd, const std::filesystem::path& installer) {
  std::vector<std::string> args;
  args.push_back(installer.string());
  args.insert(args.end(), INSTALLER_ARGUMENTS.begin(), INSTALLER_ARGUMENTS.end());
  // The pointers refer to the strings in args, so args must be complete before this loop and stay
  // unchanged until the exec. Both are built before the fork because allocating memory in the
  // child is not async-signal-safe.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int report[2];
  // With O_CLOEXEC a successful exec closes the child's write end, which the parent sees as end of
  // file.
  if (::pipe2(report, O_CLOEXEC) != 0) return os_failure(errno);
  const pid_t child = ::fork();
  if (child < 0) {
    int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return os_failure(e);
  }
  if (child == 0) {
    // Only async-signal-safe calls from here to the exec.
    ::setsid();
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      // If one of descriptors 0 to 2 was closed before, open may have returned that number, and
      // closing it would undo the redirection.
      if (null > 2) ::close(null);
    }
    // A script is run by its interpreter through /dev/fd/N: the descriptor must stay open.
    ::fcntl(fd, F_SETFD, 0);
    ::fexecve(fd, argv.data(), environ);
    // Saved at once, since the write below may change errno.
    int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  // The parent has just closed its own write end; otherwise the read below would never reach end
  // of file. Zero bytes mean the exec succeeded, a full int is the child's errno.
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  // The failed child exits at once, so waiting for it is short and leaves no zombie. A started
  // installer is not waited for.
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    ::waitpid(child, nullptr, 0);
    return os_failure(child_errno);
  }
  return base::Ok();
}

}  // namespace

base::Result<void, InstallerStartError> start_verified_installer(const std::filesystem::path& installer,
                                                                 const std::string& version,
                                                                 const std::string& pubkey_base64) {
  auto key = configured_public_key(pubkey_base64);
  if (!key.ok()) return verification(key.error());
  auto signature_text = read_signature_file(installer.parent_path() / kSignatureName);
  if (!signature_text.ok()) return verification(signature_text.error());
  auto signature = parse_signature(*signature_text);
  if (!signature.ok()) return verification(signature.error());

  // This one descriptor serves the type check, the verification and the exec, so replacing the
  // path afterwards does not change which file runs.
  platform::UniqueFd file(::open(installer.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.valid()) return os_failure(errno);
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return os_failure(errno);
  // No system call failed here, so EACCES is chosen to report a directory, device or other special
  // file.
  if (!S_ISREG(st.st_mode)) return os_failure(EACCES);
  SignatureVerifier verifier(*signature);
  if (auto fed = feed_file(file.get(), verifier); !fed.ok()) return verification(fed.error());
  if (auto verified = verifier.finish(*key); !verified.ok()) return verification(verified.error());
  // Runs after finish() because the trusted comment is proven only there. It stops a genuinely
  // signed installer of another release from running as this version.
  if (auto versioned = check_signed_version(signature->trusted_comment, version); !versioned.ok()) {
    return verification(versioned.error());
  }
  return exec_descriptor(file.get(), installer);
}

}  // namespace commands::updater
