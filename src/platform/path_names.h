// Host path names as both drives (the host's files and the memory drive)
// spell and compare them.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace os::paths {

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

inline std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

inline std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The components of a host path added to `parts`, ".." taking one away (by
// name: links stay as they were named).
inline void AppendComponents(std::vector<std::string>& parts, const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string name = path.substr(start, slash - start);
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!name.empty() && name != ".") {
      parts.push_back(name);
    }
    start = slash + 1;
  }
}

inline std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a DOS path starts on the host and the rest of it, "\" as "/": "X:"
// is $TAVIKRA_DRIVE_X, "/..." the host's root, anything else the working
// directory (an empty start). False for a drive without a mapping.
inline bool SplitDosPath(std::string_view dosPath, const std::function<std::string(std::string_view)>& env,
                         std::string* start, std::string* rest) {
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  start->clear();
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    *start = env(std::string("TAVIKRA_DRIVE_") + AsciiUpper(path[0]));
    if (start->empty()) return false;
    path.erase(0, 2);
  } else if (!path.empty() && path[0] == '/') {
    *start = "/";
    path.erase(0, 1);
  }
  *rest = std::move(path);
  return true;
}

}  // namespace os::paths
