// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileAttributes.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// What the system keeps from this process (trusted.* for anyone but root, a
// security module's labels) is not ours to keep; anything else that fails is a
// real failure, a full disk most often.
bool notOursToCopy(int error)
{
    return error == EPERM || error == EACCES || error == ENOTSUP;
}

// Root saving a user's picture leaves it the user's; another user at least keeps the
// group where it is one of theirs. Answers whether the new file has the old one's group.
bool copyOwner(const struct stat &from, int to)
{
    return ::fchown(to, from.st_uid, from.st_gid) == 0 || ::fchown(to, uid_t(-1), from.st_gid) == 0;
}

// A file that could not keep its group is in the saver's own: what the old group
// could do must not pass to that one. It gets no more than everyone else.
mode_t withGroupAsOthers(mode_t mode)
{
    return (mode & ~mode_t(S_ISGID | S_IRWXG)) | ((mode & S_IRWXO) << 3);
}

// The same for an ACL's owning-group entry; named users and groups keep their entries.
bool groupEntryAsOthers(acl_t acl)
{
    acl_entry_t group = nullptr, others = nullptr;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        if (::acl_get_tag_type(entry, &tag) != 0)
            return false;
        if (tag == ACL_GROUP_OBJ)
            group = entry;
        else if (tag == ACL_OTHER)
            others = entry;
    }
    acl_permset_t permissions;
    return group != nullptr && others != nullptr && ::acl_get_permset(others, &permissions) == 0
        && ::acl_set_permset(group, permissions) == 0;
}

// Set after the mode, as the kernel takes the group bits from the ACL's mask: they
// come back exactly as the old file had them, never widened to the group entry.
// An ACL that says no more than the mode still replaces whatever the new file
// inherited from the folder's default ACL.
int copyAcl(int from, int to, bool groupKept)
{
    acl_t acl = ::acl_get_fd(from);
    // A file system with no ACLs (a memory stick's FAT) has none to keep: the mode,
    // already set, is all there is.
    if (acl == nullptr)
        return errno == ENOTSUP ? 0 : errno;
    const bool onlyTheMode = ::acl_equiv_mode(acl, nullptr) == 0;
    if (!groupKept && !groupEntryAsOthers(acl)) {
        const int error = errno;
        ::acl_free(acl);
        return error;
    }
    const int error = ::acl_set_fd(to, acl) == 0 ? 0 : errno;
    ::acl_free(acl);
    return onlyTheMode && error == ENOTSUP ? 0 : error;
}

// Asks for a list or value first by size, then fills it; asked again when it grew
// in between.
template<typename Read> int readGrowing(std::vector<char> &into, Read read)
{
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return errno;
        into.resize(size_t(size));
        const ssize_t got = read(into.data(), into.size());
        if (got >= 0) {
            into.resize(size_t(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// Every name except the ACL's own (copied with the ACL) and those the system's
// attribute list says never to copy.
bool copiedByName(const char *name)
{
    return !std::string_view(name).starts_with("system.posix_acl_") && ::attr_copy_action(name, nullptr) == 0;
}

int copyExtendedAttributes(int from, int to)
{
    std::vector<char> names;
    if (const int error
        = readGrowing(names, [from](char *list, size_t size) { return ::flistxattr(from, list, size); }))
        return error == ENOTSUP ? 0 : error;
    std::vector<char> value;
    for (const char *name = names.data(); name < names.data() + names.size(); name += std::strlen(name) + 1) {
        if (!copiedByName(name))
            continue;
        const int readError
            = readGrowing(value, [from, name](char *data, size_t size) { return ::fgetxattr(from, name, data, size); });
        if (readError == ENODATA || notOursToCopy(readError))
            continue;
        if (readError != 0)
            return readError;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0 && !notOursToCopy(errno))
            return errno;
    }
    return 0;
}

} // namespace

int copyFileAttributes(int from, const struct stat &fromStatus, int to)
{
    const bool groupKept = copyOwner(fromStatus, to);
    // After the owner: a change of owner clears the set-user and set-group bits.
    const mode_t mode = fromStatus.st_mode & 07777;
    if (::fchmod(to, groupKept ? mode : withGroupAsOthers(mode)) != 0)
        return errno;
    if (const int error = copyAcl(from, to, groupKept))
        return error;
    return copyExtendedAttributes(from, to);
}
