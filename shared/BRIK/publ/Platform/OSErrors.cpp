#include "Platform/OSErrors.h"

#include <cerrno>

namespace brik::internal {

u32 WinErrorFromErrno(int err) {
    switch (err) {
        case 0: return 0;
        case ENOENT: return kWinErrorFileNotFound;
        case ENOTDIR: return kWinErrorPathNotFound;
        case ELOOP: return kWinErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR: return kWinErrorAccessDenied;
        case EMFILE:
        case ENFILE: return 4;
        case EBADF: return 6;
        case ENOMEM: return 8;
        case EROFS: return kWinErrorWriteProtect;
        case EBUSY:
        case ETXTBSY:
        case EAGAIN: return kWinErrorSharingViolation;
        case EEXIST: return 80;
        case EINVAL: return 87;
        case ENOSPC: return 112;
        case EDQUOT: return 112;
        case EFBIG: return 223;
        case ENAMETOOLONG: return 206;
        case ENOTEMPTY: return 145;
        case EXDEV: return 17;
        case EIO: return 1117;
        default: return 31;
    }
}

const char* WinErrorMessage(u32 code) {
    switch (code) {
        case 2: return "The system cannot find the file specified.";
        case 3: return "The system cannot find the path specified.";
        case 4: return "The system cannot open the file.";
        case 5: return "Access is denied.";
        case 6: return "The handle is invalid.";
        case 8: return "Not enough memory resources are available to process this command.";
        case 17: return "The system cannot move the file to a different disk drive.";
        case 19: return "The media is write protected.";
        case 31: return "A device attached to the system is not functioning.";
        case 32: return "The process cannot access the file because it is being used by another process.";
        case 38: return "Reached the end of the file.";
        case 80: return "The file exists.";
        case 87: return "The parameter is incorrect.";
        case 112: return "There is not enough space on the disk.";
        case 145: return "The directory is not empty.";
        case 206: return "The filename or extension is too long.";
        case 223: return "The file size exceeds the limit allowed and cannot be saved.";
        case 1117: return "The request could not be performed because of an I/O device error.";
        default: return nullptr;
    }
}

}  // namespace brik::internal
