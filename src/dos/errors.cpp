// Host errno values turned into the DOS error numbers callers test, and the
// one place that sets last_dos_error for the DOS services.
#include <cerrno>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "core/state.h"

namespace kivo::dos {

uint16_t fail(uint16_t code) {
  session.last_dos_error = code;
  return code;
}

uint16_t ok() { return fail(DOS_OK); }

uint16_t error_from_errno(int err, uint16_t missing) {
  switch (err) {
    case 0: return DOS_OK;
    case ENOENT: return missing;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOS_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case ENOTSUP: return DOS_ACCESS_DENIED;
    case EROFS: return DOS_WRITE_PROTECT;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_OPEN_FILES;
    case EBADF: return DOS_INVALID_HANDLE;
    case ENOMEM: return DOS_INSUFFICIENT_MEMORY;
    case EXDEV: return DOS_NOT_SAME_DEVICE;
    case ENODEV:
    case ENXIO: return DOS_NOT_READY;
    default: return DOS_GENERAL_FAILURE;
  }
}

}  // namespace kivo::dos
