// Numbered sequential channels onto text files.
#pragma once

#include "console/print.hpp"

namespace ninthwise {

class ChannelTable {
 public:
  explicit ChannelTable(Printer& printer) : printer_(printer) {}

  void cancel_selection() { printer_.select_destination(nullptr); }
  void close_all_channels() {}

 private:
  Printer& printer_;
};

}  // namespace ninthwise
