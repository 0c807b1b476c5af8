// While one lives, the signals that would end the process at once (Ctrl+C's SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1 and the others whose default is to end it) are recorded
// instead, for the command line to stop its work and remove its temporary file; when it ends, a
// recorded signal is raised again with its default action, so that the process ends by it.
#pragma once

class TStopSignals {
 public:
  TStopSignals();
  // Restores the signals' former actions. If one of them was recorded, the process then ends by
  // it, as it would have at once without this object: a shell or a scheduler sees the process
  // killed by that signal, not an exit code. Whatever must be undone before (a temporary file)
  // belongs to objects that end before this one.
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // The first of the signals that arrived, or 0. Any thread may ask.
  int Caught() const;
};
