#pragma once
// File-system calls that paths and file specifications need, in POSIX terms. Every call that can
// fail says so in its result; none leaves a half-filled buffer behind.
#include <optional>
#include <string>

namespace plat {

// The current working folder, or nullopt when the system cannot give it.
std::optional<std::string> CurrentFolder();

// The absolute form of a path: relative paths are taken from the current folder, and "." and ".."
// components are resolved by text (the path need not exist; symbolic links are not followed).
// nullopt when the current folder cannot be read.
std::optional<std::string> FullPath(const std::string& path);

// The absolute path by which the system reaches what `path` names. Each ".." climbs from the
// folder the path has reached, symbolic links followed, as the system climbs when it opens the
// path (a "link/.." by text would climb from where the link stands instead); what follows the last
// ".." keeps its names, and a path without ".." is FullPath's. Where the folder before the last ".."
// does not exist, FullPath's. nullopt when the current folder cannot be read.
std::optional<std::string> ReachedPath(const std::string& path);

// The absolute path of what `path` names with its folder resolved fully (every symbolic link, "."
// and ".." of the folder followed, as realpath does) and its own name kept as given, so that every
// folder it names is a real one and the parent of each is the folder before it. A path ending with
// '/' is a folder and keeps that '/'; one ending with "." or ".." is resolved whole, as a folder
// ending with '/'. nullopt when the folder does not exist or the current folder cannot be read.
std::optional<std::string> FolderResolvedPath(const std::string& path);

// Creates a new, empty file named prefix + six random characters in the folder, with a name no
// other process can have taken (mkstemp), closes it and answers its path; nullopt on failure.
std::optional<std::string> MakeTempFile(const std::string& folder, const std::string& prefix);

// Creates a new folder named prefix + six random characters in the folder, readable and writable by
// this user only, with a name no other process can have taken (mkdtemp), and answers its path;
// nullopt on failure.
std::optional<std::string> MakeTempFolder(const std::string& folder, const std::string& prefix);

enum class PathKind { Missing, File, Folder };
// What the path names (following symbolic links).
PathKind StatPath(const std::string& path);

// True when both paths name the same existing file (the same device and inode, symbolic links
// followed); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// mkdir with the usual permissions (the umask applies); true when the folder was made.
bool MakeFolder(const std::string& path);

}  // namespace plat
