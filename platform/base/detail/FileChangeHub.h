#pragma once
// For use inside the platform: news of changed files, for caches of file
// contents.
//
// Our own file functions report every change they make to a file at once, on
// the thread that made it, before they return (NotifyFileChanged); a cache
// that listens can drop what it holds before the caller's next step. Changes
// made by other processes, or by code that bypasses those functions, arrive
// from one watcher thread (inotify) shortly after they happen, for the
// folders a cache asked to have watched, or at once on a thread that takes
// the pending news (TakePendingFileChanges).
//
// Paths are native paths (PathMap.h). Listeners receive them absolute and
// lexically normal (AbsolutePath), so one file has one spelling as long as
// no link lies on its way.

#include <functional>
#include <string>
#include <string_view>

namespace tidemark::detail {

enum class FileChange {
    File,      // the path names a file that was written, created, removed or renamed
    Folder,    // any file of the folder may have changed, and the folder is no longer watched
    Anything,  // news was lost: any file may have changed (the path is empty)
};

// Called on the thread that made the change, on the watcher's thread or on a
// thread in TakePendingFileChanges. It must be quick, must not subscribe or
// unsubscribe and must not take pending changes.
using FileChangeListener = std::function<void(FileChange what, std::string_view path)>;

// Reports a change that has been made to the file (or to the entry of that
// name: created, replaced, removed). Returns after every listener heard it.
void NotifyFileChanged(std::string_view nativePath);

int SubscribeFileChanges(FileChangeListener listener);
// Returns once no call of the listener is under way any more.
void UnsubscribeFileChanges(int subscription);

// Has changes to the entries of the folder (an absolute path) reported from
// now on, until a FileChange::Folder for it or a FileChange::Anything says
// that the watch is gone. False when the folder cannot be watched (no such
// folder, no inotify, the system's limit of watches reached); nothing is then
// heard of changes made outside.
bool WatchFolder(const std::string& absoluteFolder);

// Passes on, on the calling thread, the changes to watched folders that the
// system has queued and the watcher has not yet reported; returns once the
// listeners heard them. A change another process completed before the call is
// then known. Never call it while holding a lock a listener takes.
void TakePendingFileChanges();

// The path made absolute against the current folder, without "." and ".."
// elements, repeated or trailing separators.
std::string AbsolutePath(std::string_view nativePath);

} // namespace tidemark::detail
