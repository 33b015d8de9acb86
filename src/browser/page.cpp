// The page's side of each call is its script's `page` object, which it hands
// to the module when it starts a run (Module.page).
#include "browser/page.hpp"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, page_show, (const char* bytes, int count), {
  Module.page.show(HEAPU8.slice(bytes, bytes + count));
});

EM_JS(int, page_typed_count, (), { return Module.page.typedCount(); });

EM_JS(int, page_take_typed, (char* into, int room), {
  const typed = Module.page.takeTyped(room);
  HEAPU8.set(typed, into);
  return typed.length;
});

EM_JS(int, page_rows, (), { return Module.page.rows(); });
EM_JS(int, page_columns, (), { return Module.page.columns(); });
EM_JS(int, page_take_resize, (), { return Module.page.takeResize() ? 1 : 0; });

// A limit below 0 is none.
EM_ASYNC_JS(void, page_wait, (double limit), { await Module.page.wait(limit); });

EM_ASYNC_JS(void, page_sleep, (double time), {
  await new Promise((resolve) => setTimeout(resolve, time));
});

EM_JS(void, page_run_ended, (int status), { Module.page.runEnded(status); });
// clang-format on

}  // namespace

namespace ninthwise::page {

void show(std::string_view bytes) {
  if (!bytes.empty()) page_show(bytes.data(), static_cast<int>(bytes.size()));
}

std::string take_typed() {
  std::string typed(static_cast<std::size_t>(page_typed_count()), '\0');
  if (typed.empty()) return typed;
  typed.resize(
      static_cast<std::size_t>(page_take_typed(typed.data(), static_cast<int>(typed.size()))));
  return typed;
}

TerminalSize terminal_size() { return TerminalSize{page_rows(), page_columns()}; }

bool take_resize() { return page_take_resize() != 0; }

void wait(std::optional<std::chrono::milliseconds> limit) {
  page_wait(limit ? static_cast<double>(limit->count()) : -1.0);
}

void sleep(std::chrono::milliseconds time) { page_sleep(static_cast<double>(time.count())); }

void run_ended(int status) { page_run_ended(status); }

}  // namespace ninthwise::page
