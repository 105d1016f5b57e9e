#pragma once
// One line of the event log: the message, ":", blank, tab, blank, the time stamp, blank,
// carriage return and line feed ("%s: \t %s \r\n"); no terminating zero.
#include <string>

inline std::string FormatLogLine(const std::string& message, const std::string& stamp) {
  return message + ": \t " + stamp + " \r\n";
}
