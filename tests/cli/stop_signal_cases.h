// The signals whose default action ends a process and that a process can catch, named for the
// test cases that send each of them.
#pragma once

#include <signal.h>

struct TSignalCase {
  const char* Name;
  int Signal;
};

inline const TSignalCase SignalCases[] = {
    {"hang_up", SIGHUP},
    {"ctrl_c", SIGINT},
    {"quit", SIGQUIT},
    {"user_1", SIGUSR1},
    {"user_2", SIGUSR2},
    {"broken_pipe", SIGPIPE},
    {"alarm", SIGALRM},
    {"terminate", SIGTERM},
    {"stack_fault", SIGSTKFLT},
    {"cpu_time_limit", SIGXCPU},
    {"file_size_limit", SIGXFSZ},
    {"virtual_alarm", SIGVTALRM},
    {"profiling", SIGPROF},
    {"input_output", SIGIO},
    {"power_failure", SIGPWR},
    {"first_real_time", SIGRTMIN},
    {"last_real_time", SIGRTMAX},
};
