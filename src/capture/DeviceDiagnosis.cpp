#include "DeviceDiagnosis.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace korvane {

namespace {

namespace fs = std::filesystem;

std::string GroupOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (const group* entry = ::getgrgid(info.st_gid); entry != nullptr) {
            return entry->gr_name;
        }
    }
    return "dialout";
}

}  // namespace

std::string DeviceDiagnosis::OpenFailure(const std::string& path, int error) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return "no such device";
        case EACCES:
        case EPERM: {
            const std::string group = GroupOf(path);
            return "permission denied: add the user to the " + group + " group: sudo usermod -aG " +
                   group + " $USER, then log in again";
        }
        case EBUSY:
            return InUse(path);
        default:
            return std::strerror(error);
    }
}

std::string DeviceDiagnosis::InUse(const std::string& path) {
    std::error_code error;
    const fs::path device = fs::canonical(path, error);
    if (!error) {
        for (const auto& process : fs::directory_iterator("/proc", error)) {
            const std::string pid = process.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos ||
                pid == std::to_string(::getpid())) {
                continue;
            }
            std::error_code fdError;
            for (const auto& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
                std::error_code linkError;
                if (fs::read_symlink(fd.path(), linkError) == device && !linkError) {
                    std::ifstream comm(process.path() / "comm");
                    std::string name;
                    std::getline(comm, name);
                    return "in use by " + (name.empty() ? "a program" : name) + " (pid " + pid +
                           ")";
                }
            }
        }
    }
    return "in use by another program";
}

}  // namespace korvane
