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
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

std::string mountGeneratedHosts()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesk-hosts-XXXXXX";
    const FileDescriptor fd(::mkstemp(path.data()));
    if (fd.get() < 0) {
        return failure("mkstemp for the hosts file");
    }
    const QByteArray text = generatedHostsFile();
    const bool written = ::write(fd.get(), text.constData(), size_t(text.size())) == text.size()
        && ::fchmod(fd.get(), 0644) == 0;
    std::string error;
    if (!written) {
        error = failure("writing the hosts file");
    } else if (::mount(path.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
        error = failure("bind-mounting the hosts file");
    } else if (::mount(nullptr, "/etc/hosts", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        error = failure("making the hosts file read-only");
    }
    // The mount keeps the file alive; nothing is left in the temp folder.
    ::unlink(path.c_str());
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
    if (::geteuid() != 0) {
        return "not running as root (private namespaces need it)";
    }
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return failure("unshare(CLONE_NEWNS|CLONE_NEWNET)");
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

} // namespace vesk::test
