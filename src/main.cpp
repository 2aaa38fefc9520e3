// ridgecraft: builds the main window and runs the event loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/ridgecraft.h"
#include "input/step2.h"

int main() {
  std::unique_ptr<rc::app::Ridgecraft> app;
  try {
    app = std::make_unique<rc::app::Ridgecraft>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ridgecraft: %s\n", e.what());
    return 1;
  }
  rc::input::remove_running_empty_folders_on_signals();
  app->mainloop();
  // Builds run on their own threads and end with the process; the window is
  // not torn down under them. Those that have written nothing yet leave no
  // empty project folder behind.
  rc::input::remove_running_empty_folders();
  std::fflush(nullptr);
  std::_Exit(0);
}
