/*
 * Queues a task once on the default GLib main context at default priority. After it runs, the
 * destroy notify deletes the heap copy.
 */
#include "shell/main_thread.h"

#include <glib.h>

namespace corvantis::shell {

void post_to_main(std::function<void()> task) {
  using Task = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

}  // namespace corvantis::shell
