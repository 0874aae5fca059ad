#include "driver/com_registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq::ports {

namespace {

std::string entryPath(int com) {
    return registryDir() + "/COM" + std::to_string(com);
}
std::string ownerPath(int com) {
    return entryPath(com) + ".owner";
}
std::string serialPath(int com) {
    return entryPath(com) + ".serial";
}

std::string uidText(uid_t uid) {
    return "uid " + std::to_string(uid);
}

// A link of an entry that another user made is refused: with the directory sound, only root
// can have put it there, and it still does not speak for this user.
bool ownLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::getuid();
}

std::optional<std::string> readLink(const std::string& path) {
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) {
        return std::nullopt;
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

// The link text of an entry's link when the link is this user's.
std::optional<std::string> readOwnLink(const std::string& path) {
    if (!ownLink(path)) {
        return std::nullopt;
    }
    return readLink(path);
}

bool ownerAlive(int com) {
    const auto text = readOwnLink(ownerPath(com));
    if (!text) {
        return false;
    }
    char* end = nullptr;
    const long pid = std::strtol(text->c_str(), &end, 10);
    if (end == text->c_str() || *end != '\0' || pid <= 0) {
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::optional<std::string> dirProblem(const std::string& dir) {
    const std::string refused = "the COM registry " + dir + " is refused: ";
    const uid_t me = ::getuid();
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != me) {
            return refused + "it is a link made by " + uidText(st.st_uid) + ", not by " +
                   uidText(me);
        }
        if (::stat(dir.c_str(), &st) != 0) {
            return refused + "it is a link that leads nowhere";
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        return refused + "it is no directory";
    }
    if (st.st_uid != me) {
        return refused + "it belongs to " + uidText(st.st_uid) + ", not to " + uidText(me) +
               " (it must be yours, writable by you only)";
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return refused + "group or others may write it (mode " + mode + "; chmod go-w " + dir +
               " makes it usable)";
    }
    return std::nullopt;
}

bool ensureDir(const std::string& dir, std::string* error) {
    // The parent of the default directory ($XDG_RUNTIME_DIR or /tmp) exists; an override
    // directory may need its parents too.
    std::string partial;
    for (std::size_t pos = 0; pos != std::string::npos;) {
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) {
                *error = "cannot create " + partial + ": " + std::strerror(errno);
            }
            return false;
        }
    }
    if (auto problem = dirProblem(dir)) {
        if (error) {
            *error = *problem;
        }
        return false;
    }
    return true;
}

bool tryClaim(int com, const std::string& devicePath, const std::string& serial) {
    const std::string owner = ownerPath(com);
    const std::string entry = entryPath(com);
    if (::symlink(std::to_string(::getpid()).c_str(), owner.c_str()) != 0) {
        if (errno != EEXIST || ownerAlive(com)) {
            return false;
        }
        // Stale: its owner is gone. Take it over, dropping the old device and serial before
        // the new owner makes the entry live again, so that nobody reads the new owner with
        // the old device.
        ::unlink(entry.c_str());
        ::unlink(serialPath(com).c_str());
        ::unlink(owner.c_str());
        if (::symlink(std::to_string(::getpid()).c_str(), owner.c_str()) != 0) {
            return false;
        }
    }
    ::unlink(serialPath(com).c_str());
    if (!serial.empty() && ::symlink(serial.c_str(), serialPath(com).c_str()) != 0) {
        ::unlink(owner.c_str());
        return false;
    }
    ::unlink(entry.c_str());
    if (::symlink(devicePath.c_str(), entry.c_str()) != 0) {
        ::unlink(serialPath(com).c_str());
        ::unlink(owner.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string registryDir() {
    if (const char* dir = std::getenv("VQ_UHF_RUNTIME_DIR"); dir && *dir) {
        return dir;
    }
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
        return std::string(dir) + "/vq-uhf";
    }
    return "/tmp/vq-uhf-" + std::to_string(::getuid());
}

std::optional<std::string> registryProblem() {
    return dirProblem(registryDir());
}

std::optional<std::string> entryProblem(int com) {
    if (auto problem = registryProblem()) {
        return problem;
    }
    for (const std::string& link : {entryPath(com), ownerPath(com), serialPath(com)}) {
        struct stat st {};
        if (::lstat(link.c_str(), &st) == 0 && st.st_uid != ::getuid()) {
            return "the COM registry entry " + link + " is refused: it was made by " +
                   uidText(st.st_uid) + ", not by " + uidText(::getuid());
        }
    }
    return std::nullopt;
}

std::vector<std::string> registryProblems() {
    if (auto problem = registryProblem()) {
        return {*problem};
    }
    std::vector<std::string> out;
    for (int com = 1; com <= 99; ++com) {
        if (auto problem = entryProblem(com)) {
            out.push_back(std::move(*problem));
        }
    }
    return out;
}

std::optional<std::string> registeredDevice(int com) {
    if (com < 1 || com > 99 || entryProblem(com) || !ownerAlive(com)) {
        return std::nullopt;
    }
    return readOwnLink(entryPath(com));
}

std::optional<std::string> registeredSerial(int com) {
    if (com < 1 || com > 99 || entryProblem(com) || !ownerAlive(com)) {
        return std::nullopt;
    }
    return readOwnLink(serialPath(com));
}

std::vector<int> registeredComs() {
    std::vector<int> out;
    if (registryProblem()) {
        return out;
    }
    for (int com = 1; com <= 99; ++com) {
        if (registeredDevice(com)) {
            out.push_back(com);
        }
    }
    return out;
}

std::optional<int> registerDevice(const std::string& devicePath, int preferred, std::string* error,
                                  const std::string& serial) {
    const std::string dir = registryDir();
    if (!ensureDir(dir, error)) {
        return std::nullopt;
    }
    if (preferred != 0) {
        if (preferred < 1 || preferred > 99) {
            if (error) {
                *error = "COM number must be 1 to 99";
            }
            return std::nullopt;
        }
        if (tryClaim(preferred, devicePath, serial)) {
            return preferred;
        }
        if (error) {
            *error = "COM" + std::to_string(preferred) + " is taken by a running process";
        }
        return std::nullopt;
    }
    for (int com = kFirstRegistryCom; com <= 99; ++com) {
        if (tryClaim(com, devicePath, serial)) {
            return com;
        }
    }
    if (error) {
        *error = "no free COM number in " + dir;
    }
    return std::nullopt;
}

void unregisterDevice(int com) {
    const auto owner = readOwnLink(ownerPath(com));
    if (!registryProblem() && owner && *owner == std::to_string(::getpid())) {
        ::unlink(entryPath(com).c_str());
        ::unlink(serialPath(com).c_str());
        ::unlink(ownerPath(com).c_str());
    }
}

} // namespace vq::ports
