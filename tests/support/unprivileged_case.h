// A test case that must meet the file system's permissions as an ordinary user does. Root may
// write anywhere, and the tests often run as root (in containers, on build machines), where such
// a case would prove nothing. There the case runs again, alone, in a fresh copy of the test
// program as the user and group nobody; this process waits for it and takes on its outcome.
//
//   TEST_P(SaveFaultsTest, ...) {
//     const TUnprivilegedCase unprivileged(NeedsNonRoot);
//     if (unprivileged.RanElsewhere()) return;
//     ... the case itself, as an ordinary user ...
//   }
//
// The copy is a new program rather than a fork of this one: a fork of a process with a live
// application object and its threads is no place to run a test.
#pragma once

class TUnprivilegedCase {
 public:
  // The user and group that the copy runs as.
  static constexpr unsigned Nobody = 65534;

  // Where Needed and this process is root: runs the current case in the copy as nobody, with no
  // supplementary groups, and fails the case unless it passed there. Where it cannot be run so
  // (the ids cannot be taken, nobody may not execute the test program), skips it and says why.
  // Otherwise nothing: the case runs here.
  explicit TUnprivilegedCase(bool Needed);
  // In the copy: reports how the case ended to the process that started it.
  ~TUnprivilegedCase();
  TUnprivilegedCase(const TUnprivilegedCase&) = delete;
  TUnprivilegedCase& operator=(const TUnprivilegedCase&) = delete;

  // True where the case ran in the copy (or was skipped), and the caller returns at once.
  bool RanElsewhere() const { return RanElsewhere_; }

 private:
  void RunAsNobody();

  bool RanElsewhere_ = false;
  int ReportTo_ = -1;  // in the copy: where its outcome goes
};
