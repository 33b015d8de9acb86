// The storage's side lives in the module's script: the folder's changes are
// seen by the file system's calls that make them (each wrapped to note it),
// and other tabs are heard through a broadcast channel.
//
// IDBFS writes back the files whose modification time differs from what the
// storage holds. A clock that stands still (or steps back) would give a
// rewritten file the time it had, so each write-back first gives every file
// of the folder a time past any the folder has had.
#include "browser/record_storage.hpp"

#include <emscripten.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

// clang-format off
EM_ASYNC_JS(void, storage_mount, (const char* folder_name), {
  const folder = UTF8ToString(folder_name);
  const inside = (path) => {
    const absolute = path.startsWith("/") ? path : FS.cwd() + "/" + path;
    return absolute === folder || absolute.startsWith(folder + "/");
  };
  const storage = {
    folder: folder,
    changed: false,
    written_elsewhere: false,
    last_time: 0,
    channel: typeof BroadcastChannel == "function" ? new BroadcastChannel("ninthwise" + folder) : null,
    sync: (populate) => new Promise((resolve) => {
      FS.syncfs(populate, (error) => {
        if (error) Module.page.storageFailed(String(error));
        resolve();
      });
    }),
    latest_time: () => {
      let latest = storage.last_time;
      for (const name of FS.readdir(folder)) {
        if (name !== "." && name !== "..") latest = Math.max(latest, FS.stat(folder + "/" + name).mtime.getTime());
      }
      return latest;
    },
  };
  Module.record_storage = storage;
  // Every call of the file system that changes a file or the folder's
  // entries notes it; a change outside the folder is none of the record's.
  const paths_of = {
    write: (stream) => [stream.path],
    ftruncate: () => [folder],
    truncate: (path) => [path],
    rename: (from, to) => [from, to],
    unlink: (path) => [path],
    rmdir: (path) => [path],
    mkdir: (path) => [path],
    symlink: (target, path) => [path],
    chmod: (path) => [typeof path == "string" ? path : folder],
    fchmod: () => [folder],
  };
  for (const name of Object.keys(paths_of)) {
    const paths = paths_of[name];
    const original = FS[name];
    FS[name] = function (...args) {
      const result = original.apply(this, args);
      if (paths(...args).some((path) => typeof path != "string" || inside(path))) storage.changed = true;
      return result;
    };
  }
  if (storage.channel) storage.channel.onmessage = () => { storage.written_elsewhere = true; };
  FS.mkdir(folder);
  // A browser that keeps no storage for the page has no IndexedDB at all,
  // where IDBFS would end the program: the folder then lives for the run.
  storage.kept = typeof indexedDB != "undefined" && !!indexedDB;
  if (!storage.kept) {
    Module.page.storageFailed("no IndexedDB");
    return;
  }
  FS.mount(IDBFS, {}, folder);
  await storage.sync(true);
  storage.last_time = storage.latest_time();
  storage.changed = false;
});

EM_ASYNC_JS(void, storage_keep, (), {
  const storage = Module.record_storage;
  if (!storage.kept) return;
  if (storage.changed) {
    storage.changed = false;
    let time = Math.max(Date.now(), storage.latest_time() + 1);
    for (const name of FS.readdir(storage.folder)) {
      if (name !== "." && name !== "..") FS.utime(storage.folder + "/" + name, time, time);
    }
    storage.last_time = time;
    await storage.sync(false);
    if (storage.channel) storage.channel.postMessage("written");
  } else if (storage.written_elsewhere) {
    storage.written_elsewhere = false;
    await storage.sync(true);
    storage.last_time = storage.latest_time();
    storage.changed = false;
  }
});

EM_JS(void, storage_close, (), {
  const storage = Module.record_storage;
  if (storage.channel) storage.channel.close();
});
// clang-format on

}  // namespace

namespace ninthwise {

RecordStorage::RecordStorage(const std::string& folder, const std::string& record_name,
                             const std::string& fresh_record) {
  storage_mount(folder.c_str());
  if (chdir(folder.c_str()) != 0) return;
  std::error_code error;
  if (std::filesystem::symlink_status(record_name, error).type() ==
      std::filesystem::file_type::not_found) {
    std::filesystem::copy_file(fresh_record, record_name, error);
  }
}

RecordStorage::~RecordStorage() { storage_close(); }

void RecordStorage::keep() { storage_keep(); }

}  // namespace ninthwise
