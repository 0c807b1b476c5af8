// While one lives, Ctrl+C (SIGINT), SIGTERM and SIGHUP no longer end the process at once: they
// are recorded, for the command line to stop its work, remove its temporary file and exit.
#pragma once

class TStopSignals {
 public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // The first of the signals that arrived, or 0.
  int Caught() const;
};
