// The record's folder in the browser's storage for the page's origin
// (IndexedDB, through emscripten's IDBFS): read when the run starts, written
// back once the program has changed it, and read again when another tab of
// the page has written it.
#pragma once

#include <string>

namespace ninthwise {

class RecordStorage {
 public:
  // Mounts the folder, fills it from the storage and makes it the current
  // directory; a first visit finds no record there and gets a copy of the
  // fresh one.
  RecordStorage(const std::string& folder, const std::string& record_name,
                const std::string& fresh_record);
  // Stops hearing other tabs: the page's next run has a storage of its own.
  ~RecordStorage();
  RecordStorage(const RecordStorage&) = delete;
  RecordStorage& operator=(const RecordStorage&) = delete;

  // At a point where the program holds no file of the folder open (a wait
  // for a key): what it changed since the last call is written to the
  // storage and other tabs are told; otherwise what another tab wrote is
  // read in.
  void keep();
};

}  // namespace ninthwise
