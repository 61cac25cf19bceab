#pragma once
// What a file is besides its bytes (owner, mode, links, ACL, attributes, the
// blocks it takes), read for the save tests to compare before and after.

#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

namespace vorbelle::test {

// The access ACL in text form; "" when the file system has no ACLs.
inline std::string AclText(const std::string& path) {
  acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return {};
  char* text = acl_to_text(acl, nullptr);
  std::string result = text ? text : "";
  acl_free(text);
  acl_free(acl);
  return result;
}

inline bool SetAcl(const std::string& path, const char* text) {
  acl_t acl = acl_from_text(text);
  if (!acl) return false;
  const bool ok = acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
  acl_free(acl);
  return ok;
}

// Every extended attribute the caller can read, ACLs included, with its value.
inline std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> attributes;
  std::string names(size_t(65536), '\0');
  const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
  if (size <= 0) return attributes;
  for (size_t at = 0; at < size_t(size);) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    std::string value(size_t(65536), '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(got > 0 ? size_t(got) : 0);
    attributes[name] = value;
  }
  return attributes;
}

struct FileFacts {
  mode_t Mode = 0;
  uid_t Uid = 0;
  gid_t Gid = 0;
  nlink_t Links = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  off_t Allocated = 0;  // bytes of disk the file takes
  std::string Acl;
  std::map<std::string, std::string> Attributes;
};

inline FileFacts FactsOf(const std::string& path) {
  struct stat st {};
  FileFacts f;
  if (::stat(path.c_str(), &st) != 0) return f;
  f.Mode = st.st_mode & 07777;
  f.Uid = st.st_uid;
  f.Gid = st.st_gid;
  f.Links = st.st_nlink;
  f.Inode = st.st_ino;
  f.Size = st.st_size;
  f.Allocated = off_t(st.st_blocks) * 512;
  f.Acl = AclText(path);
  f.Attributes = Attributes(path);
  return f;
}

// Whether files in folder can carry an ACL entry and a user attribute; the
// probe is removed again.
inline bool FolderKeepsAclsAndAttributes(const std::string& folder) {
  const std::string probe = folder + "/.probe";
  if (::close(::open(probe.c_str(), O_WRONLY | O_CREAT, 0644)) != 0) return false;
  const bool ok = SetAcl(probe, "u::rw-,u:4242:r--,g::r--,m::r--,o::r--") &&
                  ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  ::unlink(probe.c_str());
  return ok;
}

}  // namespace vorbelle::test
