// Extended attributes on POSIX hosts: the name-value pairs a file carries
// beside its bytes, such as a POSIX ACL (system.posix_acl_access) or the
// DOS attributes a Samba share keeps (user.DOSATTRIB). New content that
// takes an old file's place must carry them too.
#ifndef COMMON_HOST_EXTENDED_ATTRIBUTES_POSIX_H_
#define COMMON_HOST_EXTENDED_ATTRIBUTES_POSIX_H_

#include <string>

namespace bbs {

// Gives the open file `descriptor` every extended attribute that the file
// at `path` (not followed if it is a link) carries, with the same values.
// True when all were copied, or the file system keeps none; false when one
// could not be read or set (an attribute this account may not set, a
// target that takes none), and then some may have been set already.
bool copyExtendedAttributes(const std::string& path, int descriptor);

}  // namespace bbs

#endif  // COMMON_HOST_EXTENDED_ATTRIBUTES_POSIX_H_
