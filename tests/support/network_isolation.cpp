#include "tests/support/network_isolation.h"

#include "tests/support/test_hosts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace vesk::test {
namespace {

struct IsolationState {
    bool isolated = false;
    std::string reason = "the test main did not isolate this process";
};

IsolationState& state()
{
    static IsolationState instance;
    return instance;
}

std::string failure(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

// Inside a user namespace the flags of a mount made outside it are locked: a
// remount must keep them or the kernel refuses it.
unsigned long lockedFlags(const char* path)
{
    struct statvfs info{};
    if (::statvfs(path, &info) != 0) {
        return 0;
    }
    unsigned long flags = 0;
    const std::pair<unsigned long, unsigned long> kept[] = {
        {ST_NOSUID, MS_NOSUID}, {ST_NODEV, MS_NODEV}, {ST_NOEXEC, MS_NOEXEC},
        {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME},
    };
    for (const auto& [statFlag, mountFlag] : kept) {
        if (info.f_flag & statFlag) {
            flags |= mountFlag;
        }
    }
    return flags;
}

std::string writeFile(const char* path, std::string_view text)
{
    const FileDescriptor fd(::open(path, O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0 || ::write(fd.get(), text.data(), text.size()) != ssize_t(text.size())) {
        return failure(path);
    }
    return {};
}

// Maps the caller's own ids to root inside the new user namespace; the only
// mapping an unprivileged process may write.
std::string mapCallerToRoot(uid_t uid, gid_t gid)
{
    const std::string uidMap = "0 " + std::to_string(uid) + " 1\n";
    const std::string gidMap = "0 " + std::to_string(gid) + " 1\n";
    for (const std::string& error : {writeFile("/proc/self/setgroups", "deny"),
                                     writeFile("/proc/self/uid_map", uidMap),
                                     writeFile("/proc/self/gid_map", gidMap)}) {
        if (!error.empty()) {
            return error;
        }
    }
    return {};
}

// Root may make the namespaces directly; anyone else (and root where that
// is refused, as in some containers) goes through a user namespace first.
std::string enterNamespaces()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0 && ::unshare(CLONE_NEWNS | CLONE_NEWNET) == 0) {
        return {};
    }
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return failure(uid == 0 ? "unshare(CLONE_NEWNS|CLONE_NEWNET), then with CLONE_NEWUSER"
                                : "unshare(CLONE_NEWUSER|CLONE_NEWNS|CLONE_NEWNET)");
    }
    return mapCallerToRoot(uid, gid);
}

std::string hostsOverTmpfs(const std::string& folder)
{
    if (::mount("vesk-hosts", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k,mode=0755") != 0) {
        return failure("mounting a tmpfs for the hosts file");
    }
    const std::string path = folder + "/hosts";
    const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    const QByteArray text = generatedHostsFile();
    if (fd.get() < 0 || ::write(fd.get(), text.constData(), size_t(text.size())) != text.size()) {
        return failure("writing the hosts file");
    }
    if (::mount(path.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
        return failure("bind-mounting the hosts file");
    }
    if (::mount(nullptr, "/etc/hosts", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | lockedFlags("/etc/hosts"), nullptr)
        != 0) {
        return failure("making the hosts file read-only");
    }
    return {};
}

// The file lives on a tmpfs of its own, detached once the bind mount holds
// it: it is never unlinked, so a child that isolates again (a keyring
// session, vesk-isolate from a test) can mount over it; nothing is left in
// the temp folder.
std::string mountGeneratedHosts()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesk-hosts-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        return failure("mkdtemp for the hosts file");
    }
    std::string error = hostsOverTmpfs(folder);
    ::umount2(folder.c_str(), MNT_DETACH);
    ::rmdir(folder.c_str());
    return error;
}

std::string bringLoopbackUp()
{
    const FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        return failure("socket for ioctl");
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd.get(), SIOCGIFFLAGS, &request) != 0) {
        return failure("SIOCGIFFLAGS lo");
    }
    request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
    if (::ioctl(fd.get(), SIOCSIFFLAGS, &request) != 0) {
        return failure("SIOCSIFFLAGS lo");
    }
    return {};
}

// With lo up the kernel routes all of 127.0.0.0/8 to it; check that every
// host's address can be bound rather than assume it.
std::string checkHostAddresses()
{
    for (const auto& entry : kTestHosts) {
        const FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        if (fd.get() < 0 || ::inet_pton(AF_INET, entry.address, &address.sin_addr) != 1
            || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return failure(entry.address);
        }
    }
    return {};
}

std::string isolate()
{
    if (std::string error = enterNamespaces(); !error.empty()) {
        return error;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failure("making / private");
    }
    for (auto step : {&mountGeneratedHosts, &bringLoopbackUp, &checkHostAddresses}) {
        if (std::string error = step(); !error.empty()) {
            return error;
        }
    }
    return {};
}

} // namespace

bool isolateProcess()
{
    auto& current = state();
    current.reason = isolate();
    current.isolated = current.reason.empty();
    return current.isolated;
}

bool networkIsolated()
{
    return state().isolated;
}

const std::string& isolationSkipReason()
{
    return state().reason;
}

bool isolationRequired()
{
    const char* ci = std::getenv("CI");
    if (!ci) {
        return false;
    }
    const std::string_view value(ci);
    return !value.empty() && value != "0" && value != "false";
}

} // namespace vesk::test
