// Completing and checking file names.
#include "files/file_name.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "errors/run_time_error.hpp"

namespace ninthwise {

namespace {

// Characters that a name may not hold anywhere (a colon only as a drive's).
constexpr std::string_view forbidden_characters = "*?\"+,:;<=>[]|";

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The cast keeps bytes from 128 up out of the control range; where char is signed they would be
// negative and count as below 32.
bool is_forbidden(char c) {
  return static_cast<unsigned char>(c) < 32 ||
         forbidden_characters.find(c) != std::string_view::npos;
}

// Empty parts are dropped, so leading, doubled and trailing separators leave no trace: "a//b\"
// gives A and B. Only ASCII letters change case.
std::vector<std::string> split_parts(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (is_separator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(upper_case(c));
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Applies the name's parts to the directory parts: "." stays, ".." climbs.
void resolve_parts(std::vector<std::string>& directory, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // Climbing above the root is an error, not a stop there: from C:\HOME, "..\..\X" raises at
      // its second "..".
      if (directory.empty()) raise_error(bad_file_name);
      directory.pop_back();
      continue;
    }
    // Only the name's own parts are held to one dot; the host directory's parts are already in the
    // list and go unchecked.
    if (std::count(part.begin(), part.end(), '.') > 1) raise_error(bad_file_name);
    directory.push_back(part);
  }
}

CompletedName complete_against(std::string_view name,
                               const std::function<std::string()>& host_directory) {
  if (name.empty()) raise_error(bad_file_name_or_number);
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    if (!is_letter(name[0])) raise_error(bad_file_name);
    if (upper_case(name[0]) != current_drive) raise_error(device_unavailable);
    // The drive goes before the character check because a colon is forbidden there, so a second
    // colon is still refused.
    rest.remove_prefix(2);
  }
  if (std::any_of(rest.begin(), rest.end(), is_forbidden)) raise_error(bad_file_name);

  const bool absolute = !rest.empty() && is_separator(rest.front());
  std::vector<std::string> parts;
  // "C:DATA" has a drive but no separator after it, so it too is relative and starts from the host
  // directory.
  if (!absolute) parts = split_parts(host_directory());
  resolve_parts(parts, split_parts(rest));

  CompletedName completed;
  completed.full_name = {current_drive, ':', '\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) completed.full_name.push_back('\\');
    completed.full_name += parts[i];
  }
  // A relative name is measured as if the current directory were the root:
  // the host's directories may lie deeper than any name could reach, and a
  // game played there must still find its file.
  const std::size_t length = absolute ? completed.full_name.size() : 3 + rest.size();
  // The 3 stands for "C:\": a relative name of 126 characters gives 129 and passes, one of 127
  // raises. Its text counts as typed, before "." and ".." are resolved.
  if (length > longest_file_name) raise_error(bad_file_name);

  // This path keeps the typed case and any "..", which are left to the host; the upper-case full
  // name could miss the file where case matters. A bare "C:" becomes ".".
  completed.host_path.assign(rest);
  std::replace(completed.host_path.begin(), completed.host_path.end(), '\\', '/');
  if (completed.host_path.empty()) completed.host_path.push_back('.');
  return completed;
}

}  // namespace

CompletedName complete_file_name(std::string_view name, std::string_view host_directory) {
  return complete_against(name, [host_directory] { return std::string(host_directory); });
}

CompletedName complete_file_name(std::string_view name) {
  return complete_against(name, current_host_directory);
}

std::string current_host_directory() {
  std::string directory(256, '\0');
  for (;;) {
    if (::getcwd(directory.data(), directory.size()) != nullptr) {
      directory.resize(directory.find('\0'));
      return directory;
    }
    // ERANGE means the buffer is too small, so it doubles from 256 until the path fits; other
    // failures raise.
    if (errno != ERANGE) raise_error(device_unavailable);
    directory.resize(directory.size() * 2);
  }
}

}  // namespace ninthwise
